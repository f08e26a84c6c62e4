# Copies the app's fonts beside the app library: the text and word-mark fonts from the cache scripts/setup fills,
# the icon font from the Debian package. Missing fonts are skipped; the app falls back and logs at run time.
# Run at build time: cmake -DDEST=<data>/assets/fonts -P copy_fonts.cmake
if(DEFINED ENV{TAVONI_CACHE_DIR})
    set(cache "$ENV{TAVONI_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(cache "$ENV{XDG_CACHE_HOME}/tavoni")
else()
    set(cache "$ENV{HOME}/.cache/tavoni")
endif()

function(copy_fonts subfolder)
    foreach(source ${ARGN})
        if(EXISTS "${source}")
            file(COPY "${source}" DESTINATION "${DEST}/${subfolder}")
        endif()
    endforeach()
endfunction()

set(text "${cache}/fonts/pretendard/package/dist/public/static")
copy_fonts(text "${text}/Pretendard-Regular.otf" "${text}/Pretendard-Medium.otf" "${text}/Pretendard-SemiBold.otf"
    "${text}/Pretendard-Bold.otf")
set(mark "${cache}/fonts/dm-sans/package/files")
copy_fonts(wordmark "${mark}/dm-sans-latin-400-normal.woff" "${mark}/dm-sans-latin-500-normal.woff"
    "${mark}/dm-sans-latin-700-normal.woff")
copy_fonts(icons "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
