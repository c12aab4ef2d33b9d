# `make install` with DESTDIR gives a program, a valid desktop entry and an icon.
add_test(NAME app_install_check COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install-check.sh ${CMAKE_BINARY_DIR})
set_tests_properties(app_install_check PROPERTIES LABELS unit)
# A real-time call on the sound server: alone, so other tests cannot starve it.
set_tests_properties(app_tst_quitduringcall_integration PROPERTIES RUN_SERIAL TRUE)
# The canvas module test loads the module the program would load.
add_dependencies(tests_app doduvadiv-canvas)
set_tests_properties(app_tst_canvasmodule PROPERTIES TIMEOUT 900)
