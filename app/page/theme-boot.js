// Runs before any style sheet, as a blocking classic script, so that a stored dark theme
// is in place for the very first paint. The page policy forbids inline scripts, hence a
// file. theme.js applies the same rule again and keeps it up to date.
(function () {
  try {
    var theme = window.localStorage.getItem('ach.theme');
    if (theme === 'light' || theme === 'dark') {
      document.documentElement.setAttribute('data-theme', theme);
    }
  } catch (error) {
    // Storage is unavailable: the desktop's light or dark preference applies.
  }
})();
