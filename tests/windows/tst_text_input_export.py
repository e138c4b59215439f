"""The built test program exports the host's probe and nothing else, as a reader of the file sees
its export table. Run by scripts/test-windows with the program's path."""
import sys

import pefile

program = pefile.PE(sys.argv[1], fast_load=True)
program.parse_data_directories(
    directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
exports = [symbol.name.decode() for symbol in program.DIRECTORY_ENTRY_EXPORT.symbols]
if exports != ["IsTextInputActiveNative"]:
    print(f"tst_text_input_export.py: exports are {exports}, not only IsTextInputActiveNative")
    sys.exit(1)
print("tst_text_input_export.py: 1 passed, 0 failed")
