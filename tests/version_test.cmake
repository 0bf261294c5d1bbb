# The version rules of cmake/version.cmake, on repositories made here for
# each case: untagged, on a tag, past a tag, a pre-release tag, uncommitted
# changes, no repository at all, and a source tree inside another project's
# repository. Run by ctest: cmake -DVERSION_SCRIPT=... -DWORK_DIR=... -P this file.

find_program(git_program git)
if(NOT git_program)
  message("git is not installed: the version rules cannot be tried")  # ctest counts this as skipped
  return()
endif()
set(template "${WORK_DIR}/changelog.in")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${template}" "retrace (@version@) unstable; urgency=medium\n\n  * @origin@\n\n -- @CONTACT@  @date@\n")

set(failures 0)

function(git dir)
  # Apart from the user's own settings (signing, hooks): only these count.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
                          GIT_AUTHOR_DATE=2026-03-04T05:06:07Z GIT_COMMITTER_DATE=2026-03-04T05:06:07Z
                          ${git_program} -c user.name=test -c user.email=test@example.org -c init.defaultBranch=main
                          -C "${dir}" ${ARGN}
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${ARGN} in ${dir}: ${error}")
  endif()
endfunction()

function(short_hash dir out)
  execute_process(COMMAND ${git_program} -C "${dir}" rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# Runs the version script on `dir` and compares what it wrote with `want`.
function(expect what dir want)
  set(out "${dir}-out")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -DOUTPUT_DIR=${out} -DPROJECT_VERSION=1.0.0
                          -DCHANGELOG_TEMPLATE=${template} "-DCONTACT=Test <test@example.org>"
                          -P ${VERSION_SCRIPT}
                  RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${what}: the version script failed: ${error}")
    return()
  endif()
  file(STRINGS "${out}/version.txt" version)
  file(READ "${out}/version.cpp" source)
  file(READ "${out}/changelog" changelog)
  if(NOT version STREQUAL want)
    message(SEND_ERROR "${what}: version '${version}', want '${want}'")
  endif()
  string(FIND "${source}" "\"${want}\"" in_source)
  string(FIND "${changelog}" "retrace (${want}) " in_changelog)
  if(in_source EQUAL -1 OR in_changelog EQUAL -1)
    message(SEND_ERROR "${what}: version.cpp or the changelog does not hold '${want}'")
  endif()
  if(NOT version MATCHES "^[0-9][A-Za-z0-9.+~]*$")
    message(SEND_ERROR "${what}: '${version}' is no Debian version without a revision")
  endif()
endfunction()

set(repo "${WORK_DIR}/repo")
file(MAKE_DIRECTORY "${repo}")
git("${repo}" init -q)
file(WRITE "${repo}/file" "one\n")
git("${repo}" add file)
git("${repo}" commit -q -m one)
short_hash("${repo}" first)
expect("no tag" "${repo}" "1.0.0+git20260304.${first}")

file(WRITE "${repo}/file" "changed\n")
expect("no tag, uncommitted changes" "${repo}" "1.0.0+git20260304.${first}.dirty")
git("${repo}" checkout -q -- file)

git("${repo}" tag v2.0.0)
expect("on a tag" "${repo}" "2.0.0")

git("${repo}" commit -q --allow-empty -m two)
git("${repo}" commit -q --allow-empty -m three)
short_hash("${repo}" third)
expect("two commits past a tag" "${repo}" "2.0.0+2.g${third}")

git("${repo}" tag v2.1.0-rc1)
expect("a pre-release tag" "${repo}" "2.1.0~rc1")

git("${repo}" tag not-a-version)
expect("a tag that is no version" "${repo}" "2.1.0~rc1")

set(plain "${WORK_DIR}/plain")
file(MAKE_DIRECTORY "${plain}")
expect("no repository" "${plain}" "1.0.0")

set(inner "${repo}/vendored")
file(MAKE_DIRECTORY "${inner}")
expect("inside another repository" "${inner}" "1.0.0")
