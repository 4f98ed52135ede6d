#pragma once
// The message box's style bits and result ids. They keep their Windows numbers because callers
// pass, store and compare them as numbers (remembered answers are stored as these ids).
#include <cstdint>

// Button sets (the low four bits).
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr uint32_t MB_YESNOCANCEL = 0x3;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_RETRYCANCEL = 0x5;
constexpr uint32_t MB_CANCELTRYCONTINUE = 0x6;
constexpr uint32_t MB_CONTINUEABORT = 0x7;
constexpr uint32_t MB_SKIPSKIPALLCANCEL = 0x8;
constexpr uint32_t MB_IGNOREIGNOREALLCANCEL = 0x9;
constexpr uint32_t MB_USERBUTTONS2 = 0xA;
constexpr uint32_t MB_USERBUTTONS3 = 0xB;
constexpr uint32_t MB_USERBUTTONS4 = 0xC;
constexpr uint32_t MB_TYPEMASK = 0xF;

// Icons.
constexpr uint32_t MB_ICONHAND = 0x10;
constexpr uint32_t MB_ICONSTOP = MB_ICONHAND;
constexpr uint32_t MB_ICONERROR = MB_ICONHAND;
constexpr uint32_t MB_ICONQUESTION = 0x20;
constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
constexpr uint32_t MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr uint32_t MB_ICONASTERISK = 0x40;
constexpr uint32_t MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr uint32_t MB_ICONMASK = 0xF0;

// Default button index.
constexpr uint32_t MB_DEFBUTTON1 = 0x000;
constexpr uint32_t MB_DEFBUTTON2 = 0x100;
constexpr uint32_t MB_DEFBUTTON3 = 0x200;
constexpr uint32_t MB_DEFBUTTON4 = 0x300;
constexpr uint32_t MB_DEFBUTTON5 = 0x400;
constexpr uint32_t MB_DEFBUTTON6 = 0x500;
constexpr uint32_t MB_DEFMASK = 0xF00;

constexpr uint32_t MB_APPLMODAL = 0x0000;
constexpr uint32_t MB_SYSTEMMODAL = 0x1000;
constexpr uint32_t MB_TASKMODAL = 0x2000;
constexpr uint32_t MB_HELP = 0x4000;
constexpr uint32_t MB_SETFOREGROUND = 0x10000;
constexpr uint32_t MB_TOPMOST = 0x40000;
constexpr uint32_t MB_RIGHT = 0x80000;
constexpr uint32_t MB_RTLREADING = 0x100000;

// The program's own bits.
constexpr uint32_t MB_YESTOALL = 0x4000000;
constexpr uint32_t MB_NOTOALL = 0x8000000;
constexpr uint32_t MB_RIGHTBUTTONS = 0x10000000;
constexpr uint32_t MB_NOBEEP = 0x20000000;

// Result ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;
constexpr int IDYESTOALL = 14;
constexpr int IDNOTOALL = 15;
constexpr int IDSKIP = 16;
constexpr int IDSKIPALL = 17;
constexpr int IDIGNOREALL = 18;

// Fixed control ids of the box.
constexpr int IDC_MSGBOX_CHECKBOX = 6000;
constexpr int IDC_MSGBOX_PIN = 6001;
constexpr int IDC_MSGBOX_COPY = 6002;
