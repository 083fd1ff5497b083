# The pack file's directory and entry readers and the tagged file's
# directory (seeds from seeds.py); read by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_pack_directory fuzz_pack_entry fuzz_tagged_directory)
FUZZ_MAX_LEN=65536
