# tavoni_add_folders(<folder>...): adds each listed sub-folder of the current source folder. A listed folder that
# does not exist fails the configure step, so a list never names a folder the build silently skips.
function(tavoni_add_folders)
    foreach(folder ${ARGN})
        if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt is listed but does not exist")
        endif()
        add_subdirectory(${folder})
    endforeach()
endfunction()
