# tavoni_unity_by_folder(<target> <size>): compiles the target's C++ files in batches of at most <size> files of one
# folder. Most of a file's compile time goes into the Qt, coroutine and container templates it instantiates, which a
# batch instantiates once; a batch never spans folders, so a file added to one folder reshuffles only that folder's
# batches, and the cache keeps serving the rest.
#
# The batch files are written here rather than by CMake's own unity build, which includes each file by its absolute
# path: the compiler cache would then see different text in every clone, and a second clone would build from scratch.
# These include each file by its path relative to the batch file, which is the same in every clone.
#
# A file that relies on names another file of its batch also declares file-locally is kept out with
# SKIP_UNITY_BUILD_INCLUSION (read once the whole project is configured, so it may be set after the target).
function(tavoni_unity_by_folder target size)
    if(NOT TAVONI_UNITY_BUILD)
        return()
    endif()
    # A deferred call reads its arguments when it runs, so they are written into it now.
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _tavoni_unity_write [[${target}]] ${size})")
    # A coroutine frame that holds a file-local type is "defined in a header" once its file is included in a batch.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

function(_tavoni_unity_write target size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(unity_dir "${binary_dir}/CMakeFiles/${target}.dir/batches")
    set(folders "")
    foreach(source ${sources})
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${source_dir}/${source}")
        endif()
        # Of the generated files only the compiled QML joins batches: each is a long table of one file's code under a
        # namespace of its own, and compiling them one by one took a good part of the library's build.
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        string(FIND "${source}" "${CMAKE_BINARY_DIR}/" in_build)
        if(in_build EQUAL 0 AND NOT source MATCHES "/qmlcache/")
            continue()
        endif()
        # A file with flags of its own keeps its own compile command.
        set(own_flags OFF)
        foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
            get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
            if(value)
                set(own_flags ON)
            endif()
        endforeach()
        if(own_flags)
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        string(MD5 key "${folder}")
        list(APPEND folders "${key}")
        list(APPEND "files_${key}" "${source}")
        set("name_${key}" "${folder}")
    endforeach()
    list(REMOVE_DUPLICATES folders)

    set(batches "")
    foreach(key ${folders})
        set(files ${files_${key}})
        list(SORT files)
        file(RELATIVE_PATH group "${PROJECT_SOURCE_DIR}" "${name_${key}}")
        string(MAKE_C_IDENTIFIER "${group}" group)
        # Compiled QML is called only through its own library's tables, never by name from outside: exported, its
        # functions' and their static locals' long names were half of the app library's symbol table, each one looked
        # up when the library loads.
        set(options "")
        if(name_${key} MATCHES "/qmlcache(/|$)")
            set(options -fvisibility=hidden)
        endif()
        set(index 0)
        set(batch "")
        foreach(file ${files})
            list(APPEND batch "${file}")
            list(LENGTH batch count)
            if(count EQUAL size)
                _tavoni_unity_batch(${target} "${unity_dir}/${group}_${index}.cpp" "${batch}" "${options}")
                math(EXPR index "${index} + 1")
                set(batch "")
            endif()
        endforeach()
        if(batch)
            _tavoni_unity_batch(${target} "${unity_dir}/${group}_${index}.cpp" "${batch}" "${options}")
        endif()
    endforeach()
endfunction()

# One file alone gains nothing from a batch and keeps its own compile command, with the options a batch of its
# folder would have had. `options` are the batch's own compile options.
function(_tavoni_unity_batch target path files options)
    list(LENGTH files count)
    if(count LESS 2)
        if(options)
            set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${options}")
        endif()
        return()
    endif()
    get_filename_component(unity_dir "${path}" DIRECTORY)
    set(content "// Generated: compiles these files as one.\n")
    foreach(file ${files})
        file(RELATIVE_PATH relative "${unity_dir}" "${file}")
        string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    # Written only when it changes, so an unchanged batch is not compiled again.
    file(CONFIGURE OUTPUT "${path}" CONTENT "${content}" @ONLY)
    target_sources(${target} PRIVATE "${path}")
    if(options)
        set_source_files_properties("${path}" TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${options}")
    endif()
    set_source_files_properties(${files} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
endfunction()
