# The page's script, file by file in the order it runs: site_script.cmake
# joins them into one scope, and site_test reads them as one text.
set(QUELLON_PAGE_SCRIPTS page.js storage.js sound.js canvas.js events.js boxes.js menus.js keys.js import.js start.js)
