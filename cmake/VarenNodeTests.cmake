# varen_add_node_tests(<label> TIMEOUT <s> [RESOURCE_LOCK <name>] [ENVIRONMENT <var=value>...])
#
# Registers the node tests of the calling folder: a fixture test <label>_npm_ci that installs the
# folder's packages as package-lock.json pins them (cmake/npmci.cmake), and one CTest test
# <label>_<file> per *.test.js, run by node with the packages on NODE_PATH. Node runs each file
# itself, so a test that CTest kills for overrunning takes no runner process down with it.
function(varen_add_node_tests label)
  cmake_parse_arguments(N "" "TIMEOUT;RESOURCE_LOCK" "ENVIRONMENT" ${ARGN})
  set(packages ${CMAKE_CURRENT_BINARY_DIR}/node-packages)
  add_test(NAME ${label}_npm_ci
    COMMAND ${CMAKE_COMMAND} -DNPM=${VAREN_NPM} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
            -DINSTALL_DIR=${packages} -P ${PROJECT_SOURCE_DIR}/cmake/npmci.cmake)
  set_tests_properties(${label}_npm_ci PROPERTIES
    LABELS ${label}
    TIMEOUT 600
    FIXTURES_SETUP varen_${label}_packages)

  set(environment ${N_ENVIRONMENT} NODE_PATH=${packages}/node_modules)
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.test.js)
  foreach(test_file ${test_files})
    get_filename_component(name ${test_file} NAME_WE)
    add_test(NAME ${label}_${name}
      COMMAND ${VAREN_NODE} --test-reporter=spec ${test_file}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${label}_${name} PROPERTIES
      LABELS ${label}
      TIMEOUT ${N_TIMEOUT}
      FIXTURES_REQUIRED varen_${label}_packages
      ENVIRONMENT "${environment}")
    if(N_RESOURCE_LOCK)
      set_tests_properties(${label}_${name} PROPERTIES RESOURCE_LOCK ${N_RESOURCE_LOCK})
    endif()
  endforeach()
endfunction()
