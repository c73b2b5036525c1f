# Copies the fetched fonts into the shipped data folder, when they were fetched.
foreach(font SpaceGrotesk-Regular.ttf SpaceGrotesk-Bold.ttf Unbounded-Bold.ttf)
    if(EXISTS ${SRC}/${font})
        file(COPY ${SRC}/${font} DESTINATION ${DST})
    endif()
endforeach()
