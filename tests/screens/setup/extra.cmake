# On a real display under the sanitizers: xkbcommon-x11 hands Qt keymap names
# without their end, which ASan's own strndup reads past (see tests/CMakeLists.txt).
if(SANITIZE)
  set_tests_properties(screens_setup_tst_setupwindow_x11_integration screens_setup_tst_setup_walk
    PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::intercept_strndup=0")
endif()
