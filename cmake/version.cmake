# The program's version, worked out from the repository. Run as a script at
# every build (cli/CMakeLists.txt); it rewrites its outputs only when they
# change, so that a new commit costs one small compile and a link.
#
#   on a tag vX.Y.Z                 X.Y.Z
#   N commits past the tag          X.Y.Z+N.gHASH
#   no tag (a CI clone, say)        PROJECT_VERSION+gitYYYYMMDD.HASH, the commit's date (UTC)
#   changes not yet committed       any of these, then .dirty
#   no git, or not a repository     PROJECT_VERSION
# Each is a valid Debian version: it starts with a digit and holds no hyphen.
#
# In:  SOURCE_DIR, OUTPUT_DIR, PROJECT_VERSION, CHANGELOG_TEMPLATE, CONTACT (the changelog's author)
# Out: OUTPUT_DIR/version.txt   the version alone, for the package
#      OUTPUT_DIR/version.cpp   retrace::program_version (cli/version.h)
#      OUTPUT_DIR/changelog     the package's changelog entry for this build

include(${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake)

# Runs git on the source tree; sets `out` to its output, or empty on failure.
# The source may belong to another user (a CI checkout used as root): git
# would refuse to read it without being told that this one is fine.
function(git out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
                          ${git_program} -c safe.directory=${SOURCE_DIR} -C ${SOURCE_DIR} ${ARGN}
                  OUTPUT_VARIABLE text ERROR_QUIET RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(version ${PROJECT_VERSION})
set(commit "")
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)

find_program(git_program git)
if(git_program)
  # Only the source's own repository counts, not one it happens to sit in.
  git(top rev-parse --show-toplevel)
  file(REAL_PATH "${SOURCE_DIR}" source_real)
  if(top)
    file(REAL_PATH "${top}" top)
  endif()
  if(top STREQUAL source_real)
    git(described describe --tags --match "v[0-9]*" --always --abbrev=7 --dirty=.dirty)
    git(commit rev-parse --short=7 HEAD)
    git(commit_day log -1 --format=%cd --date=format-local:%Y%m%d)
    git(commit_date log -1 --format=%cD)
    if(commit_date)
      set(date "${commit_date}")
    endif()
    set(dirty "")
    if(described MATCHES "\\.dirty$")
      set(dirty ".dirty")
      string(REGEX REPLACE "\\.dirty$" "" described "${described}")
    endif()
    if(described MATCHES "^v(.+)-([0-9]+)-g([0-9a-f]+)$")
      set(tagged "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    elseif(described MATCHES "^v(.+)$")
      set(tagged "${CMAKE_MATCH_1}")
    else()
      set(tagged "")
    endif()
    # A tag's pre-release part (v2.0.0-rc1) sorts before the release in
    # Debian's order when written with a tilde.
    string(REPLACE "-" "~" tagged "${tagged}")
    if(tagged MATCHES "^[0-9][A-Za-z0-9.+~]*$")
      set(version "${tagged}${dirty}")
    elseif(commit AND commit_day)
      set(version "${PROJECT_VERSION}+git${commit_day}.${commit}${dirty}")
    endif()
  endif()
endif()

write_if_changed("${OUTPUT_DIR}/version.txt" "${version}\n")
string(CONCAT source
  "// Written at build time by cmake/version.cmake.\n"
  "#include \"cli/version.h\"\n\n"
  "namespace retrace {\n\n"
  "const char program_version[] = \"${version}\";\n\n"
  "}  // namespace retrace\n")
write_if_changed("${OUTPUT_DIR}/version.cpp" "${source}")
if(commit)
  set(origin "Built from commit ${commit}.")
else()
  set(origin "Built from a source tree outside git.")
endif()
file(READ "${CHANGELOG_TEMPLATE}" changelog)
string(CONFIGURE "${changelog}" changelog @ONLY)
write_if_changed("${OUTPUT_DIR}/changelog" "${changelog}")
