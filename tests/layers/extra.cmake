# The layers of core/, checked on every test run from the #include lines.
add_test(NAME layers_check_includes COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-includes.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(layers_check_includes PROPERTIES LABELS unit TIMEOUT 60)
