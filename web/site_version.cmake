# cmake -DSITE=FOLDER -DTEMPLATE=sw.js -P site_version.cmake: writes
# FOLDER/sw.js, the service worker that keeps the site for offline play, with
# the list of the site's files and a cache name made from their contents. A
# build that changes any file changes the name, so the browser installs the
# new worker on the next visit and it replaces the old cache.
if(NOT SITE OR NOT TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=FOLDER -DTEMPLATE=sw.js -P site_version.cmake")
endif()
file(GLOB names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names sw.js)
# The source map is for a debugger, which reads it only when it is open.
list(FILTER names EXCLUDE REGEX "\\.map$")
list(SORT names)
set(digests "")
set(files "")
foreach(name IN LISTS names)
  if(IS_DIRECTORY ${SITE}/${name})
    continue()
  endif()
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND files "  \"${name}\",\n")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(READ ${TEMPLATE} worker)
string(REPLACE "\"@SITE_VERSION@\"" "\"quellon-${version}\"" worker "${worker}")
string(REPLACE "  \"@SITE_FILES@\",\n" "${files}" worker "${worker}")
if(worker MATCHES "@SITE_")
  message(FATAL_ERROR "${TEMPLATE} lacks the version or file list placeholders")
endif()
# Left as it is when nothing changed, so that nothing after it rebuilds.
file(CONFIGURE OUTPUT ${SITE}/sw.js CONTENT "${worker}" @ONLY)
