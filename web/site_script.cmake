# cmake -DOUTPUT=FILE -DENGINE=quellon.js -DSOURCE=web/site -P site_script.cmake:
# joins the page's scripts into the one the page loads, in the order they
# run: early.js at once, then the engine's loader, then touch.js and page.js
# once the document is parsed. One file is one request on the way to the
# first window; each part keeps a scope of its own.
if(NOT OUTPUT OR NOT ENGINE OR NOT SOURCE)
  message(FATAL_ERROR "usage: cmake -DOUTPUT=FILE -DENGINE=quellon.js -DSOURCE=web/site -P site_script.cmake")
endif()
file(READ ${SOURCE}/early.js early)
file(READ ${ENGINE} engine)
file(READ ${SOURCE}/touch.js touch)
file(READ ${SOURCE}/page.js page)
if(engine MATCHES "import\\.meta|export default")
  message(FATAL_ERROR "${ENGINE} is an ES module; the page needs the engine's loader as a classic script")
endif()
file(WRITE ${OUTPUT} "\"use strict\";
// Built from early.js, the engine's loader, touch.js and page.js.
${early}
${engine}
{
const parsed = () => {
{
${touch}
}
{
${page}
}
};
if (document.readyState === \"loading\") document.addEventListener(\"DOMContentLoaded\", parsed);
else parsed();
}
")
