# SPDX-License-Identifier: ISC
# Sourced by each test stage: says where the stage stopped (line, status, command), since the end
# of a stage's log is all a CI report may show.
trap 'echo "${0##*/}: line $LINENO failed with status $?: $BASH_COMMAND"' ERR
