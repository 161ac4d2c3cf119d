# GCC 12 at -O3 reports -Wrestrict inside its own <string> (bits/char_traits.h, the memcpy of
# std::string's replace and append) where no overlap can exist: a false alarm of that release,
# fixed in GCC 13. It is silenced only in the files where it fires, and only for GCC before 13,
# so a real overlap elsewhere is still reported. Each entry: the folder that builds the file, the
# file in it.
if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13))
  return()
endif()

set(QH_FALSE_RESTRICT_FILES
  "src/engine|ProfileSaveText.cpp"
  "src/main/story|ExploreReport.cpp"
  "src/main/story|LineEditor.cpp"
  "src/main/story|PlayerActions.cpp"
  "src/main/story|ScriptLanguage.cpp"
  "src/main/story|StoryLanguageServer.cpp"
  "src/main/story|StoryPlayer.cpp"
  "src/main/story|StoryTranscript.cpp"
  "src/main/story|TextWrap.cpp"
  "src/platform/storage|AtomicFile.cpp"
  "src/scenes|BaseSceneChoosers.cpp"
  "src/storycheck|ProblemReport.cpp"
  "tests/analytics|KPIManagerTest.cpp"
  "tests/content|SampleWalkthroughTest.cpp"
  "tests/content|StoryCheckTest.cpp"
  "tests/engine|ProgressionTest.cpp"
  "tests/engine|SaveStoreTest.cpp"
  "tests/foundation|DictionaryTextTest.cpp"
  "tests/scenes|InPlayBannerTest.cpp"
  "tests/scenes|WallSceneTest.cpp"
  "tools/save-inspector|ReadableJson.cpp"
  "tools/story-check|main.cpp"
  "tools/story-graph|StoryGraph.cpp")

# The folders this configuration builds (tests may be off, tools absent).
set(qh_built_dirs "${PROJECT_SOURCE_DIR}")
set(qh_dirs_to_walk "${PROJECT_SOURCE_DIR}")
while(qh_dirs_to_walk)
  list(POP_FRONT qh_dirs_to_walk qh_dir)
  get_property(qh_subdirs DIRECTORY "${qh_dir}" PROPERTY SUBDIRECTORIES)
  list(APPEND qh_built_dirs ${qh_subdirs})
  list(APPEND qh_dirs_to_walk ${qh_subdirs})
endwhile()

foreach(entry IN LISTS QH_FALSE_RESTRICT_FILES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 folder)
  list(GET parts 1 file)
  set(dir "${PROJECT_SOURCE_DIR}/${folder}")
  if("${dir}" IN_LIST qh_built_dirs AND EXISTS "${dir}/${file}")
    set_source_files_properties("${dir}/${file}" DIRECTORY "${dir}" PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
endforeach()
