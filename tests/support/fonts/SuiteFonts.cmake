# The fonts the tests draw with: a fontconfig configuration of the suite's
# own, written into the build folder (test-fonts/fonts.conf), that every test
# program reads (SuiteFonts.cpp sets FONTCONFIG_FILE before anything starts
# fontconfig, and the tools a test runs inherit it). It names the font files
# scripts/install-deps installs, one by one (links to them in
# test-fonts/fonts), and the rules of Debian's default configuration by path:
# no system or user font folder, no user fonts.conf, a cache of the build's
# own. So a font installed on the machine, or in a user's own font folder
# (~/.local/share/fonts, ~/.fonts), changes no test. The product keeps the
# desktop's configuration.

set(_suite_fonts_folder ${CMAKE_BINARY_DIR}/test-fonts)
set(ORRIN_SUITE_FONTS_FOLDER ${_suite_fonts_folder}/fonts)
set(ORRIN_SUITE_FONTS_CACHE ${_suite_fonts_folder}/cache)
set(ORRIN_SUITE_FONTS_CONF ${_suite_fonts_folder}/fonts.conf)

# fonts-dejavu-core and fonts-dejavu-extra (the default and test fonts, their
# own oblique and condensed faces and DejaVu Math TeX Gyre), fonts-droid-fallback
# (kana and Han), fonts-urw-base35 (families of cubic outlines),
# fonts-sil-harmattan (Latin and Arabic with Graphite tables, which HarfBuzz
# shapes with graphite2; SIL Open Font License, used by the tests only), and a
# colour bitmap font of a few glyphs cut from Noto Color Emoji
# (tests/data/fonts: SIL Open Font License, used by the tests only).
set(_dejavu /usr/share/fonts/truetype/dejavu)
set(_urw /usr/share/fonts/opentype/urw-base35)
set(_suite_font_files
  ${_dejavu}/DejaVuSans.ttf ${_dejavu}/DejaVuSans-Bold.ttf ${_dejavu}/DejaVuSansMono.ttf
  ${_dejavu}/DejaVuSansMono-Bold.ttf ${_dejavu}/DejaVuSerif.ttf ${_dejavu}/DejaVuSerif-Bold.ttf
  ${_dejavu}/DejaVuMathTeXGyre.ttf ${_dejavu}/DejaVuSans-BoldOblique.ttf ${_dejavu}/DejaVuSans-ExtraLight.ttf
  ${_dejavu}/DejaVuSans-Oblique.ttf ${_dejavu}/DejaVuSansCondensed.ttf ${_dejavu}/DejaVuSansCondensed-Bold.ttf
  ${_dejavu}/DejaVuSansCondensed-BoldOblique.ttf ${_dejavu}/DejaVuSansCondensed-Oblique.ttf
  ${_dejavu}/DejaVuSansMono-BoldOblique.ttf ${_dejavu}/DejaVuSansMono-Oblique.ttf
  ${_dejavu}/DejaVuSerif-BoldItalic.ttf ${_dejavu}/DejaVuSerif-Italic.ttf ${_dejavu}/DejaVuSerifCondensed.ttf
  ${_dejavu}/DejaVuSerifCondensed-Bold.ttf ${_dejavu}/DejaVuSerifCondensed-BoldItalic.ttf
  ${_dejavu}/DejaVuSerifCondensed-Italic.ttf
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
  /usr/share/fonts/truetype/harmattan/Harmattan-Regular.ttf /usr/share/fonts/truetype/harmattan/Harmattan-Bold.ttf
  ${CMAKE_SOURCE_DIR}/tests/data/fonts/NotoColorEmoji-subset.ttf)
foreach(_face C059-BdIta C059-Bold C059-Italic C059-Roman D050000L NimbusMonoPS-Bold NimbusMonoPS-BoldItalic
        NimbusMonoPS-Italic NimbusMonoPS-Regular NimbusRoman-Bold NimbusRoman-BoldItalic NimbusRoman-Italic
        NimbusRoman-Regular NimbusSans-Bold NimbusSans-BoldItalic NimbusSans-Italic NimbusSans-Regular
        NimbusSansNarrow-Bold NimbusSansNarrow-BoldOblique NimbusSansNarrow-Oblique NimbusSansNarrow-Regular
        P052-Bold P052-BoldItalic P052-Italic P052-Roman StandardSymbolsPS URWBookman-Demi URWBookman-DemiItalic
        URWBookman-Light URWBookman-LightItalic URWGothic-Book URWGothic-BookOblique URWGothic-Demi
        URWGothic-DemiOblique Z003-MediumItalic)
  list(APPEND _suite_font_files ${_urw}/${_face}.otf)
endforeach()

# The rules of Debian 12's default configuration, in the order of
# /etc/fonts/conf.d (as fontconfig-config, fonts-dejavu-core and
# fonts-urw-base35 link it: the order changes what families a generic name
# prefers), without the user's rules (50-user.conf) and the machine's own
# (51-local.conf).
set(_avail /usr/share/fontconfig/conf.avail)
set(_dejavu_avail /etc/fonts/conf.avail)
set(_suite_font_rules
  ${_avail}/10-hinting-slight.conf ${_avail}/10-scale-bitmap-fonts.conf ${_avail}/10-yes-antialias.conf
  ${_avail}/11-lcdfilter-default.conf
  ${_dejavu_avail}/20-unhint-small-dejavu-lgc-sans-mono.conf ${_dejavu_avail}/20-unhint-small-dejavu-lgc-sans.conf
  ${_dejavu_avail}/20-unhint-small-dejavu-lgc-serif.conf ${_dejavu_avail}/20-unhint-small-dejavu-sans-mono.conf
  ${_dejavu_avail}/20-unhint-small-dejavu-sans.conf ${_dejavu_avail}/20-unhint-small-dejavu-serif.conf
  ${_avail}/20-unhint-small-vera.conf ${_avail}/30-metric-aliases.conf ${_avail}/40-nonlatin.conf
  ${_avail}/45-generic.conf ${_avail}/45-latin.conf ${_avail}/48-spacing.conf ${_avail}/49-sansserif.conf
  ${_dejavu_avail}/57-dejavu-sans-mono.conf ${_dejavu_avail}/57-dejavu-sans.conf ${_dejavu_avail}/57-dejavu-serif.conf
  ${_dejavu_avail}/58-dejavu-lgc-sans-mono.conf ${_dejavu_avail}/58-dejavu-lgc-sans.conf
  ${_dejavu_avail}/58-dejavu-lgc-serif.conf
  ${_avail}/60-generic.conf ${_avail}/60-latin.conf)
foreach(_rule bookman c059 d050000l fallback-backwards fallback-generics gothic nimbus-mono-ps nimbus-roman
        nimbus-sans p052 standard-symbols-ps z003)
  list(APPEND _suite_font_rules ${_avail}/urw-${_rule}.conf)
endforeach()
list(APPEND _suite_font_rules ${_avail}/65-fonts-persian.conf ${_avail}/65-nonlatin.conf ${_avail}/69-unifont.conf
  ${_avail}/70-no-bitmaps.conf ${_avail}/80-delicious.conf ${_avail}/90-synthetic.conf)

set(_missing)
foreach(_file IN LISTS _suite_font_files _suite_font_rules)
  if(NOT EXISTS ${_file})
    list(APPEND _missing ${_file})
  endif()
endforeach()
if(_missing)
  list(JOIN _missing "\n  " _missing)
  message(WARNING "The tests' fonts are not all installed (scripts/install-deps installs them); missing:\n  ${_missing}")
endif()

# The links are made anew at each configuration: the folder's time changes,
# so fontconfig's cache of it is made again. The font files of the tests'
# own configure the build again when they change (fontconfig's cache knows
# the folder's time, not the linked files').
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/data/fonts/NotoColorEmoji-subset.ttf)
file(REMOVE_RECURSE ${ORRIN_SUITE_FONTS_FOLDER})
file(MAKE_DIRECTORY ${ORRIN_SUITE_FONTS_FOLDER} ${ORRIN_SUITE_FONTS_CACHE})
foreach(_file IN LISTS _suite_font_files)
  if(EXISTS ${_file})
    get_filename_component(_name ${_file} NAME)
    file(CREATE_LINK ${_file} ${ORRIN_SUITE_FONTS_FOLDER}/${_name} SYMBOLIC)
  endif()
endforeach()
set(ORRIN_SUITE_FONTS_RULES)
foreach(_rule IN LISTS _suite_font_rules)
  string(APPEND ORRIN_SUITE_FONTS_RULES "  <include ignore_missing=\"yes\">${_rule}</include>\n")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/fonts.conf.in ${ORRIN_SUITE_FONTS_CONF} @ONLY)

# Linked into every program that links the test support (its objects, not a
# library member, so that its start-up code is always there).
add_library(orrin_suitefonts OBJECT ${CMAKE_CURRENT_LIST_DIR}/SuiteFonts.cpp)
target_include_directories(orrin_suitefonts PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(orrin_suitefonts PRIVATE ORRIN_SUITE_FONTS_CONF="${ORRIN_SUITE_FONTS_CONF}"
                                                    ORRIN_SUITE_FONTS_FOLDER="${ORRIN_SUITE_FONTS_FOLDER}")
target_link_libraries(orrin_testsupport INTERFACE $<TARGET_OBJECTS:orrin_suitefonts>)
