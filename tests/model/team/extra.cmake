# The sign-in tests hand the browser's link back through the app's own links.
foreach(program tests_model tests_model_program)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE doduvadiv_host)
  endif()
endforeach()
