# Copies the fetched fonts and their licences that the font list LIST (setup/fonts.txt) names
# from SRC into the shipped data folder DST. A file removed from SRC since the build was
# configured fails the step rather than leave the data folder without it.
file(STRINGS ${LIST} lines REGEX "^[^#]")
foreach(line ${lines})
    string(REGEX REPLACE "^[^ ]+ ([^ ]+) .*" "\\1" font "${line}")
    if(NOT EXISTS ${SRC}/${font})
        message(FATAL_ERROR "The built-in font file ${font} is missing from ${SRC}: setup/fetch_fonts.sh fetches it")
    endif()
    file(COPY ${SRC}/${font} DESTINATION ${DST})
endforeach()
