# The inputs on which libc++ reads a Points value otherwise than libstdc++: an input to marklevel,
# then what differs. tools/libc++-reads shows each in CONTRIBUTING.md; tools/platforms holds every
# other build to the libstdc++ one on them.
# shellcheck disable=SC2034 # read by the tools that source this file
libcxx_inputs=(
  "Sample 101 Physics 1e39 90 70"
  "1e39, beyond the float range: libstdc++ stores the largest float, libc++ infinity, and both streams fail."
  "Sample 101 Physics 1e-40 90 70"
  "1e-40, too small for a normal float: both store it, and on libc++ the stream fails."
  "Sample 101 Physics 1e-50 90 70"
  "1e-50, less than half of the smallest float: both store 0, and on libc++ the stream fails."
  "Sample 101 Physics inf nan 70"
  "inf and nan: text that is not a number to libstdc++, infinity and not-a-number to libc++."
  "Sample 101 Physics 0x10 90 70"
  "0x10: libstdc++ reads 0 and leaves x10 to fail the next read; libc++ reads 16."
  "Sample 101 Physics 5f 90 70"
  "5f: libstdc++ reads 5 and leaves f to fail the next read; libc++ takes the f, and fails."
)
