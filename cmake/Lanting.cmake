# One static library per folder, made of every source, form and resource file in that folder.
function(lanting_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else() # a folder whose code is still to come
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One QtTest executable per tst_*.cpp file in the calling folder, run by CTest on the offscreen platform.
# The files named in BOTH_ENGINES run a second time as <test>@postgresql against the test server.
function(lanting_tests)
  cmake_parse_arguments(ARG "" "" "DEPS;BOTH_ENGINES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(target ${folder}_${base})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE lanting_testsupport ${ARG_DEPS} Qt6::Test)
    add_test(NAME ${folder}/${base} COMMAND ${target})
    set_tests_properties(${folder}/${base} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANTING_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
      TIMEOUT 600)
    if(base IN_LIST ARG_BOTH_ENGINES)
      add_test(NAME ${folder}/${base}@postgresql COMMAND ${target})
      set_tests_properties(${folder}/${base}@postgresql PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANTING_SOURCE_DIR=${CMAKE_SOURCE_DIR};LANTING_TEST_ENGINE=PostgreSQL"
        TIMEOUT 600)
    endif()
  endforeach()
endfunction()
