# Copies the fetched fonts that the font list LIST (setup/fonts.txt) names from SRC into the
# shipped data folder DST, those that were fetched.
file(STRINGS ${LIST} lines REGEX "^[^#]")
foreach(line ${lines})
    string(REGEX REPLACE "^[^ ]+ ([^ ]+) .*" "\\1" font "${line}")
    if(EXISTS ${SRC}/${font})
        file(COPY ${SRC}/${font} DESTINATION ${DST})
    endif()
endforeach()
