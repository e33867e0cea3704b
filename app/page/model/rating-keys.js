// The one keymap of ratings, shared by the matrix keys and the rating panel: the digit of
// each level (texts.js) rates, and N, Delete and Backspace set not applicable.

import { RATING_LEVELS } from './texts.js';

const KEYMAP = new Map(
  RATING_LEVELS.flatMap((level) =>
    level.value === null
      ? [level.key, level.key.toLowerCase(), 'Delete', 'Backspace'].map((key) => [key, null])
      : [[level.key, level.value]],
  ),
);

/** The rating `key` gives: one of the five, null for not applicable, undefined for none. */
export function ratingOfKey(key) {
  return KEYMAP.has(key) ? KEYMAP.get(key) : undefined;
}
