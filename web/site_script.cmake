# cmake -DOUTPUT=FILE -DENGINE=quellon.js -DFORM=form.js -DSOURCE=web/site -P site_script.cmake:
# joins the page's scripts into the one the page loads, in the order they
# run: early.js at once, then the engine's loader, then touch.js and the
# page's files (page_scripts.cmake) once the document is parsed. One file is
# one request on the way to the first window; early.js, the loader and
# touch.js keep a scope each, and the page's files share one, which starts
# with the form's constants that make_page_form wrote (FORM).
if(NOT OUTPUT OR NOT ENGINE OR NOT FORM OR NOT SOURCE)
  message(FATAL_ERROR
    "usage: cmake -DOUTPUT=FILE -DENGINE=quellon.js -DFORM=form.js -DSOURCE=web/site -P site_script.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/page_scripts.cmake)
file(READ ${SOURCE}/early.js early)
file(READ ${ENGINE} engine)
file(READ ${SOURCE}/touch.js touch)
file(READ ${FORM} form)
set(page "// form.js, written by the build\n${form}\n")
foreach(part IN LISTS QUELLON_PAGE_SCRIPTS)
  file(READ ${SOURCE}/${part} text)
  string(APPEND page "// ${part}\n${text}\n")
endforeach()
if(engine MATCHES "import\\.meta|export default")
  message(FATAL_ERROR "${ENGINE} is an ES module; the page needs the engine's loader as a classic script")
endif()
file(WRITE ${OUTPUT} "\"use strict\";
// Built from early.js, the engine's loader, touch.js, the form's constants and the page's files.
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
