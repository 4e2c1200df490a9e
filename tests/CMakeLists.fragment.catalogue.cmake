# The catalogue checker: loads assets/catalogue/levels.json and holds all 64 puzzles to the rules
# of a fair level. It builds from the catalogue code alone, without the game library, so that a
# designer's edit to the level file can be checked quickly. SDL2_ttf measures the facts shown
# after each answer and looks the picture recipes' emoji up in the colour emoji font.
#
# Include it from a CMakeLists that has set up the project, e.g.
#   include(${PROJECT_SOURCE_DIR}/tests/CMakeLists.fragment.catalogue.cmake)

if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json REQUIRED CONFIG)
endif()
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 REQUIRED CONFIG)
endif()
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  find_package(SDL2_ttf REQUIRED CONFIG)
endif()
include(GoogleTest)
enable_testing()

add_executable(catalogue_test
  ${PROJECT_SOURCE_DIR}/tests/catalogue_test.cpp
  ${PROJECT_SOURCE_DIR}/src/gameplay/catalogue.cpp
  ${PROJECT_SOURCE_DIR}/src/core/whole_file.cpp)
target_include_directories(catalogue_test PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(catalogue_test PRIVATE
  GTest::gtest_main nlohmann_json::nlohmann_json SDL2_ttf::SDL2_ttf SDL2::SDL2)
target_compile_definitions(catalogue_test PRIVATE PICQUIZ_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(catalogue_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS catalogue)
