# Folders shared by the build scripts, set here once. Sourced by
# tools/build.sh, tools/setup.sh and cmake/ThirdParty.cmake (which asks bash
# for the value when the variable is not in the environment).
#   BRINE_THIRD_PARTY: Debian source packages unpacked by tools/setup.sh.
export BRINE_THIRD_PARTY=${BRINE_THIRD_PARTY:-${HOME:-/root}/.cache/brinedelver/third_party}
