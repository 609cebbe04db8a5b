# SPDX-License-Identifier: GPL-3.0-or-later
# Turns the lab guide (Markdown, with GitHub's tables) into one standalone HTML page:
#     cmake -DCMARK_GFM=<cmark-gfm> -DINPUT=<guide.md> -DOUTPUT=<guide.html> -P lab_guide_html.cmake
# Headings get the ids GitHub gives them, so that the guide's links to its own sections work in
# the browser as they do on the web.
execute_process(COMMAND ${CMARK_GFM} --extension table --to html ${INPUT}
    OUTPUT_VARIABLE body COMMAND_ERROR_IS_FATAL ANY)

string(REGEX MATCHALL "<h[1-6]>[^<]*</h[1-6]>" headings "${body}")
set(title "")
foreach(heading IN LISTS headings)
    string(REGEX REPLACE "^<h([1-6])>([^<]*)</h[1-6]>$" "\\1" level "${heading}")
    string(REGEX REPLACE "^<h[1-6]>([^<]*)</h[1-6]>$" "\\1" text "${heading}")
    if(level EQUAL 1 AND title STREQUAL "")
        set(title "${text}")
    endif()
    # GitHub's rule: lower case, punctuation dropped, spaces to hyphens.
    string(REPLACE "&amp;" "" id "${text}")
    string(TOLOWER "${id}" id)
    string(REGEX REPLACE "[^-a-z0-9_ ]" "" id "${id}")
    string(REPLACE " " "-" id "${id}")
    string(REPLACE "${heading}" "<h${level} id=\"${id}\">${text}</h${level}>" body "${body}")
endforeach()
if(title STREQUAL "")
    message(FATAL_ERROR "${INPUT} has no top-level heading for the page's title")
endif()

file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { max-width: 50em; margin: 0 auto; padding: 1em; font-family: sans-serif; line-height: 1.5; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #888; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
pre, code { font-family: monospace; }
pre { background: #f2f2f2; padding: 0.5em; overflow-x: auto; }
@media print { body { max-width: none; } }
</style>
</head>
<body>
${body}</body>
</html>
")
