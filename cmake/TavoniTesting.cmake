# tavoni_add_test(<name> LABEL unit|integration|ui SOURCES ... [LIBS ...] [GUI | WEB_ENGINE | X11])
# One GoogleTest executable per area; every test case is registered with ctest and carries the label.
# GUI tests get a QGuiApplication (offscreen under ctest), the others a QCoreApplication. WEB_ENGINE tests get a
# QGuiApplication with the web engine started before it, as the host starts it. X11 tests get a QGuiApplication on
# the xcb platform, each case under an X server of its own (xvfb-run), for what only a real desktop does, such as
# the primary selection.
function(tavoni_add_test name)
    cmake_parse_arguments(T "GUI;WEB_ENGINE;X11" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL)
        message(FATAL_ERROR "tavoni_add_test(${name}): LABEL is required")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    if(T_WEB_ENGINE)
        target_link_libraries(${name} PRIVATE tavoni_test_main_web)
    elseif(T_GUI OR T_X11)
        target_link_libraries(${name} PRIVATE tavoni_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE tavoni_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    set(platform offscreen)
    if(T_X11)
        find_program(TAVONI_XVFB_RUN xvfb-run REQUIRED)
        # The discovery and every case run through it.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${TAVONI_XVFB_RUN};-a")
        set(platform xcb)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        # One value per property: the discovery hands each further list item on as a property of its own.
        PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
                   ENVIRONMENT "QT_QPA_PLATFORM=${platform}" ENVIRONMENT_MODIFICATION "TAVONI_LOG=unset:")
endfunction()
