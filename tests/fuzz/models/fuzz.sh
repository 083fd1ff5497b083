# The model (SAM) and particle-system readers (seeds from seeds.py); read
# by tests/fuzz/run.sh.
FUZZ_RUNS=(fuzz_sam fuzz_psys)
FUZZ_MAX_LEN=65536
