// The application's version, the one place it is written. CMake reads its project version
// from this line, so the native host, the installed files and the About dialog agree.
export const appVersion = '0.2.1';
