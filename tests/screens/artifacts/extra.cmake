# The canvas test loads the canvas module the program would load; the engine's
# first page can take long on a loaded machine.
add_dependencies(tests_screens doduvadiv-canvas)
set_tests_properties(screens_artifacts_tst_artifacts_x11_integration PROPERTIES TIMEOUT 900)
if(SANITIZE)
  set_tests_properties(screens_artifacts_tst_artifacts_x11_integration
    PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_strndup=0:new_delete_type_mismatch=0")
endif()
