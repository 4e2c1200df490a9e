# Art and sound pipeline: builds art_tool for the build machine and runs it to
# draw every sprite and synthesise every sound clip into ${PICQUIZ_ASSETS_OUT}.
#
# Include from the top-level CMakeLists after project():
#   set(PICQUIZ_ASSETS_OUT ${CMAKE_BINARY_DIR}/assets)
#   include(tools/art/CMakeLists.fragment.cmake)
#   add_dependencies(<game target> picquiz_art)
#
# Gives: target picquiz_art_tool (the art_tool executable), target picquiz_art
# (runs it), and, when GoogleTest is found, the ctest test "art_pipeline".

if(NOT DEFINED PICQUIZ_ASSETS_OUT)
    set(PICQUIZ_ASSETS_OUT "${CMAKE_BINARY_DIR}/assets")
endif()

find_package(SDL2 REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_image REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

set(PICQUIZ_ART_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(PICQUIZ_ART_STYLE "${PROJECT_SOURCE_DIR}/assets/art/style.json")
set(PICQUIZ_ART_ICONS "${PROJECT_SOURCE_DIR}/assets/art/icons.json")

set(PICQUIZ_FONT_REGULAR "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH "DejaVu Sans for labels")
set(PICQUIZ_FONT_BOLD "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" CACHE FILEPATH "DejaVu Sans Bold for letters")
set(PICQUIZ_FONT_EMOJI "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf" CACHE FILEPATH "Noto Color Emoji for pictures and icons")
foreach(font PICQUIZ_FONT_REGULAR PICQUIZ_FONT_BOLD PICQUIZ_FONT_EMOJI)
    if(NOT EXISTS "${${font}}")
        message(FATAL_ERROR "${font}: ${${font}} not found (Debian: fonts-dejavu-core, fonts-noto-color-emoji)")
    endif()
endforeach()

# The level catalogue decides the pictures. Until it exists the test fixture
# stands in, and configure reruns once the catalogue folder changes.
set(PICQUIZ_CATALOGUE "${PROJECT_SOURCE_DIR}/assets/catalogue/levels.json")
if(NOT EXISTS "${PICQUIZ_CATALOGUE}")
    message(WARNING "picquiz_art: ${PICQUIZ_CATALOGUE} is missing; drawing the art test fixture's pictures instead")
    set(PICQUIZ_CATALOGUE "${PICQUIZ_ART_DIR}/tests/fixture_levels.json")
    if(EXISTS "${PROJECT_SOURCE_DIR}/assets/catalogue")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/catalogue")
    else()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets")
    endif()
endif()

set(PICQUIZ_ART_SOURCES
    ${PICQUIZ_ART_DIR}/src/main.cpp
    ${PICQUIZ_ART_DIR}/src/image.cpp
    ${PICQUIZ_ART_DIR}/src/image.h
    ${PICQUIZ_ART_DIR}/src/fonts.cpp
    ${PICQUIZ_ART_DIR}/src/fonts.h
    ${PICQUIZ_ART_DIR}/src/sprites.cpp
    ${PICQUIZ_ART_DIR}/src/sprites.h
    ${PICQUIZ_ART_DIR}/src/sheets.cpp
    ${PICQUIZ_ART_DIR}/src/sheets.h
    ${PICQUIZ_ART_DIR}/src/sound.cpp
    ${PICQUIZ_ART_DIR}/src/sound.h)

add_executable(picquiz_art_tool ${PICQUIZ_ART_SOURCES})
set_target_properties(picquiz_art_tool PROPERTIES OUTPUT_NAME art_tool)
target_compile_features(picquiz_art_tool PRIVATE cxx_std_20)
target_compile_definitions(picquiz_art_tool PRIVATE
    PICQUIZ_ART_STYLE="${PICQUIZ_ART_STYLE}"
    PICQUIZ_ART_ICONS="${PICQUIZ_ART_ICONS}")
target_link_libraries(picquiz_art_tool PRIVATE
    SDL2::SDL2 SDL2_ttf::SDL2_ttf SDL2_image::SDL2_image nlohmann_json::nlohmann_json)
if(NOT MSVC)
    # The tool runs on every build: an unoptimised build would make that slow.
    target_compile_options(picquiz_art_tool PRIVATE -O2)
endif()

# The pixel densities drawn: empty draws those style.json names (and the pictures' smaller
# copies); the web page asks for fewer, and a list given draws no smaller copies.
set(PICQUIZ_ART_DENSITIES "" CACHE STRING "Pixel densities to draw every sprite at, e.g. 1,2 (empty: style.json's)")
set(PICQUIZ_ART_DENSITY_ARGS)
if(PICQUIZ_ART_DENSITIES)
    set(PICQUIZ_ART_DENSITY_ARGS --densities "${PICQUIZ_ART_DENSITIES}")
endif()

set(PICQUIZ_ART_STAMP "${CMAKE_CURRENT_BINARY_DIR}/picquiz_art.stamp")
add_custom_command(
    OUTPUT "${PICQUIZ_ART_STAMP}"
    COMMAND picquiz_art_tool build
            --out "${PICQUIZ_ASSETS_OUT}"
            --catalogue "${PICQUIZ_CATALOGUE}"
            --style "${PICQUIZ_ART_STYLE}"
            --icons "${PICQUIZ_ART_ICONS}"
            --font-regular "${PICQUIZ_FONT_REGULAR}"
            --font-bold "${PICQUIZ_FONT_BOLD}"
            --font-emoji "${PICQUIZ_FONT_EMOJI}"
            ${PICQUIZ_ART_DENSITY_ARGS}
    COMMAND ${CMAKE_COMMAND} -E touch "${PICQUIZ_ART_STAMP}"
    DEPENDS picquiz_art_tool ${PICQUIZ_ART_SOURCES}
            "${PICQUIZ_ART_STYLE}" "${PICQUIZ_ART_ICONS}" "${PICQUIZ_CATALOGUE}"
    COMMENT "Drawing sprites and synthesising sounds into ${PICQUIZ_ASSETS_OUT}"
    VERBATIM)
add_custom_target(picquiz_art ALL DEPENDS "${PICQUIZ_ART_STAMP}")

# Review sheets, on demand: cmake --build . --target picquiz_art_sheets. Besides the sheet with
# the answers, four pages of sixteen pictures with grid numbers only, for a reader who must name
# the pictures without knowing the answers; each page fits a screen without being shrunk.
set(PICQUIZ_SHEET_FONTS
    --font-regular "${PICQUIZ_FONT_REGULAR}" --font-bold "${PICQUIZ_FONT_BOLD}" --font-emoji "${PICQUIZ_FONT_EMOJI}")
set(PICQUIZ_BLIND_SHEETS)
foreach(page 1 2 3 4)
    math(EXPR first "(${page} - 1) * 16")
    list(APPEND PICQUIZ_BLIND_SHEETS
        COMMAND picquiz_art_tool contact-sheet "${PICQUIZ_CATALOGUE}" "${PICQUIZ_ASSETS_OUT}/sprites"
                "${CMAKE_BINARY_DIR}/contact_sheet_blind_${page}.png" --style "${PICQUIZ_ART_STYLE}"
                --labels numbers --columns 4 --first ${first} --count 16 ${PICQUIZ_SHEET_FONTS})
endforeach()
add_custom_target(picquiz_art_sheets
    COMMAND picquiz_art_tool contact-sheet "${PICQUIZ_CATALOGUE}" "${PICQUIZ_ASSETS_OUT}/sprites"
            "${CMAKE_BINARY_DIR}/contact_sheet.png" --style "${PICQUIZ_ART_STYLE}" ${PICQUIZ_SHEET_FONTS}
    ${PICQUIZ_BLIND_SHEETS}
    COMMAND picquiz_art_tool art-sheet "${PICQUIZ_ASSETS_OUT}/sprites" "${CMAKE_BINARY_DIR}/art_sheet.png"
            --style "${PICQUIZ_ART_STYLE}"
            --font-regular "${PICQUIZ_FONT_REGULAR}" --font-bold "${PICQUIZ_FONT_BOLD}" --font-emoji "${PICQUIZ_FONT_EMOJI}"
    DEPENDS picquiz_art
    COMMENT "Writing contact_sheet.png, contact_sheet_blind_1..4.png and art_sheet.png"
    VERBATIM)

option(PICQUIZ_ART_TESTS "Build the art pipeline test" ON)
if(PICQUIZ_ART_TESTS)
    find_package(GTest)
    if(GTest_FOUND)
        enable_testing()
        add_executable(picquiz_art_test ${PICQUIZ_ART_DIR}/tests/art_test.cpp)
        target_compile_features(picquiz_art_test PRIVATE cxx_std_20)
        target_compile_definitions(picquiz_art_test PRIVATE
            PICQUIZ_ART_TOOL="$<TARGET_FILE:picquiz_art_tool>"
            PICQUIZ_CATALOGUE="${PICQUIZ_CATALOGUE}"
            PICQUIZ_ART_STYLE="${PICQUIZ_ART_STYLE}"
            PICQUIZ_ART_ICONS="${PICQUIZ_ART_ICONS}"
            PICQUIZ_WEB_APP_ICONS="${PROJECT_SOURCE_DIR}/web/app-icons.json"
            PICQUIZ_FONT_REGULAR="${PICQUIZ_FONT_REGULAR}"
            PICQUIZ_FONT_BOLD="${PICQUIZ_FONT_BOLD}"
            PICQUIZ_FONT_EMOJI="${PICQUIZ_FONT_EMOJI}")
        target_link_libraries(picquiz_art_test PRIVATE
            GTest::gtest_main SDL2::SDL2 SDL2_image::SDL2_image nlohmann_json::nlohmann_json)
        add_dependencies(picquiz_art_test picquiz_art_tool)
        add_test(NAME art_pipeline COMMAND picquiz_art_test)
    else()
        message(STATUS "picquiz_art: GoogleTest not found, art_pipeline test skipped")
    endif()
endif()
