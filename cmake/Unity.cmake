# Unity builds: each library is compiled as a few large files that include its
# sources, so the Qt and standard headers are parsed once per batch instead of
# once per file. Off for a developer who wants one object per file (faster
# rebuilds of a single file, clearer errors). Measured with an empty compiler
# cache, 2 jobs: core and the app model took 832 s CPU as batches; one object
# per file took 962 s for the first 75 of core's 160 files alone.
option(DODUVADIV_UNITY "Compile the libraries as unity batches" ON)
set(DODUVADIV_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")
set(DODUVADIV_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch of a test program")

# Compiles the library <target> as unity batches when DODUVADIV_UNITY is on.
function(doduvadiv_unity target)
  if(DODUVADIV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DODUVADIV_UNITY_BATCH})
    # GCC takes the included sources for headers, and warns when a coroutine
    # frame there holds a type from the source's anonymous namespace.
    # GCC 12 finds a std::optional "maybe uninitialized" where a batch lets it
    # inline across files (AskPipeline's ChatLine); a warning there, as in the
    # sanitizer build, and an error still with DODUVADIV_UNITY off.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage -Wno-error=maybe-uninitialized)
  endif()
endfunction()
