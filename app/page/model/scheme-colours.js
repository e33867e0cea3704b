// The rating colours of each colour scheme in the light palette, as styles/theme.css paints
// the cells: a spreadsheet export, which carries no style sheet, fills its cells with them.
// Printing uses the light palette too, whatever the theme.

const scheme = (veryUnexpected, unexpected, noBearing, expected, veryExpected) =>
  Object.freeze({ veryUnexpected, unexpected, noBearing, expected, veryExpected });
const colours = (fill, text) => Object.freeze({ fill, text });

const DARK_TEXT = '#1c2533';
const WHITE = '#fff';

export const SCHEME_COLOURS = Object.freeze({
  safe: scheme(
    colours('#b35806', WHITE),
    colours('#f1a340', DARK_TEXT),
    colours('#f7f7f7', DARK_TEXT),
    colours('#998ec3', DARK_TEXT),
    colours('#542788', WHITE),
  ),
  'blue-yellow': scheme(
    colours('#0571b0', WHITE),
    colours('#92c5de', DARK_TEXT),
    colours('#f7f7f7', DARK_TEXT),
    colours('#fdb863', DARK_TEXT),
    colours('#e66101', '#0f1722'),
  ),
  'red-green': scheme(
    colours('#ca0020', WHITE),
    colours('#f4a582', DARK_TEXT),
    colours('#f7f7f7', DARK_TEXT),
    colours('#a6dba0', DARK_TEXT),
    colours('#008837', WHITE),
  ),
});

/** Not applicable: the first colour of its stripes, and the muted text. */
export const NOT_APPLICABLE_COLOURS = colours('#e6eaf0', '#566173');

/** The fills and text colours of `name`'s five ratings and of not applicable ("na"). */
export function ratingColours(name) {
  const chosen = Object.hasOwn(SCHEME_COLOURS, name) ? SCHEME_COLOURS[name] : SCHEME_COLOURS.safe;
  return { ...chosen, na: NOT_APPLICABLE_COLOURS };
}
