#pragma once

// Kept free of Qt: the Windows version is built into test programs that run under Wine.

namespace beamlet {

// While it lives, the console the program is attached to (Windows) reads and writes UTF-8 and
// understands the colour escapes of the terminal QR code, so that names, messages and the code's
// block characters are not garbled; its settings come back afterwards, since the console belongs
// to whoever started the program. Without a console, and on other systems, it does nothing.
class Utf8Console {
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    unsigned m_inputCodePage = 0;
    unsigned m_outputCodePage = 0;
    unsigned long m_outputMode = 0;
    bool m_outputModeSet = false;
};

}  // namespace beamlet
