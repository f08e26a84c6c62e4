# tavoni_add_test(<name> LABEL unit|integration|ui SOURCES ... [LIBS ...] [GUI | WEB_ENGINE | X11])
# Every test case is registered with ctest under its GoogleTest name and carries the label.
# GUI tests get a QGuiApplication (offscreen under ctest), the others a QCoreApplication. WEB_ENGINE tests get a
# QGuiApplication with the web engine started before it, as the host starts it. X11 tests get a QGuiApplication on
# the xcb platform, each case under an X server of its own (xvfb-run), for what only a real desktop does, such as
# the primary selection.
#
# Each call compiles its sources into an object library named <name> (so a folder can still add definitions or
# dependencies to it), and the tests of one folder that share a label, an application kind, a timeout and their
# libraries link into one executable, <folder>_<label>[_gui]_<libraries>_tests: every executable links the app
# library, and linking 240 of them took a good part of a fresh build. ctest still runs each case in a process of its own. WEB_ENGINE and X11 tests, and
# those that replace chmod for their whole process, keep an executable of their own.
#
# A test's files of one folder compile in batches, as the libraries' do (cmake/TavoniUnity.cmake).
#
# Every test compiles against the one precompiled header of tavoni_test_support. It is only used when a test's
# definitions include the ones it was built with, which every test gets from tavoni_test_support.

# Tests are compiled for a quick build rather than quick code: at -O1 with line tables only, a test file compiles in
# a little over half the time it takes at -O2 -g, and a failing test still names its file and line. tavoni_test_support
# is compiled with them too, since its precompiled header is only reused under the options it was made with.
set(TAVONI_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-O1> $<$<CONFIG:RelWithDebInfo>:-g1>)

# True when one of the sources, or the header beside one, declares a Qt object: only then has moc anything to do.
# A test without one would still pay for scanning its files and compiling an empty moc file.
function(_tavoni_test_needs_moc out)
    foreach(source ${ARGN})
        get_filename_component(path "${source}" ABSOLUTE)
        get_filename_component(stem "${path}" NAME_WLE)
        get_filename_component(dir "${path}" DIRECTORY)
        foreach(file "${path}" "${dir}/${stem}.h")
            if(EXISTS "${file}")
                file(STRINGS "${file}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
                if(hits)
                    set(${out} ON PARENT_SCOPE)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set(${out} OFF PARENT_SCOPE)
endfunction()

# Sources listed by several tests of one executable (a shared window helper) are compiled once for it.
function(_tavoni_test_claim_sources group out)
    get_property(claimed GLOBAL PROPERTY "TAVONI_TEST_SOURCES_${group}")
    set(kept "")
    foreach(source ${ARGN})
        get_filename_component(path "${source}" ABSOLUTE)
        if(NOT path IN_LIST claimed)
            list(APPEND kept "${source}")
            set_property(GLOBAL APPEND PROPERTY "TAVONI_TEST_SOURCES_${group}" "${path}")
        endif()
    endforeach()
    set(${out} "${kept}" PARENT_SCOPE)
endfunction()

function(tavoni_add_test name)
    cmake_parse_arguments(T "GUI;WEB_ENGINE;X11" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        message(FATAL_ERROR "tavoni_add_test(${name}): LABEL is required")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    if(T_WEB_ENGINE)
        set(test_main tavoni_test_main_web)
    elseif(T_GUI OR T_X11)
        set(test_main tavoni_test_main_gui)
    else()
        set(test_main tavoni_test_main)
    endif()

    # Most tests declare no Qt object in a header, so their moc file is empty: loading the header for it would cost
    # more than the file itself.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp"
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    _tavoni_test_needs_moc(needs_moc ${T_SOURCES})
    if(T_WEB_ENGINE OR T_X11 OR "tavoni_test_creation_mode" IN_LIST T_LIBS)
        add_executable(${name} ${T_SOURCES})
        target_link_libraries(${name} PRIVATE ${test_main} ${T_LIBS} GTest::gtest GTest::gmock)
        target_precompile_headers(${name} REUSE_FROM tavoni_test_support)
        tavoni_unity_by_folder(${name} 8)
        set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc})
        target_compile_options(${name} PRIVATE ${TAVONI_TEST_COMPILE_OPTIONS})
        set(executable ${name})
        set(discover ON)
    else()
        file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
        string(REPLACE "/" "_" folder "${folder}")
        set(executable "${folder}_${T_LABEL}")
        if(T_GUI)
            string(APPEND executable "_gui")
        endif()
        if(NOT T_TIMEOUT EQUAL 120)
            string(APPEND executable "_${T_TIMEOUT}s")
        endif()
        # Test libraries may stand in for the app's own functions for the whole process, so only tests that link the
        # same ones share an executable.
        set(libs ${T_LIBS})
        list(REMOVE_DUPLICATES libs)
        list(SORT libs)
        string(MD5 libs_key "${libs}")
        string(SUBSTRING "${libs_key}" 0 6 libs_key)
        string(APPEND executable "_${libs_key}_tests")
        _tavoni_test_claim_sources(${executable} sources ${T_SOURCES})
        add_library(${name} OBJECT ${sources})
        target_link_libraries(${name} PUBLIC ${test_main} ${T_LIBS} GTest::gtest GTest::gmock)
        target_precompile_headers(${name} REUSE_FROM tavoni_test_support)
        tavoni_unity_by_folder(${name} 8)
        set_target_properties(${name} PROPERTIES AUTOMOC ${needs_moc})
        target_compile_options(${name} PRIVATE ${TAVONI_TEST_COMPILE_OPTIONS})
        set(discover OFF)
        if(NOT TARGET ${executable})
            add_executable(${executable})
            set(discover ON)
        endif()
        target_link_libraries(${executable} PRIVATE ${name})
    endif()

    if(NOT discover)
        return()
    endif()
    set_target_properties(${executable} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    set(platform offscreen)
    if(T_X11)
        find_program(TAVONI_XVFB_RUN xvfb-run REQUIRED)
        # The discovery and every case run through it.
        set_target_properties(${executable} PROPERTIES CROSSCOMPILING_EMULATOR "${TAVONI_XVFB_RUN};-a")
        set(platform xcb)
    endif()
    gtest_discover_tests(${executable}
        DISCOVERY_MODE PRE_TEST
        # One value per property: the discovery hands each further list item on as a property of its own.
        PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ENVIRONMENT_MODIFICATION "TAVONI_LOG=unset:")
endfunction()
