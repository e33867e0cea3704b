// The `data-key` of the page's elements: what the view, the rating panel and the
// controller use to find an element again after a rebuild (focus, caret, the selected
// cell). A key is a kind, then the entry indices it concerns, separated by colons:
// `cell:3:1` is the rating cell of evidence 3 under hypothesis 1, `ev-name:3` the name
// field of evidence 3, `matrix-name` the one matrix name field. Pure.

export const KEY = Object.freeze({
  cell: 'cell',
  evidenceName: 'ev-name',
  hypothesisName: 'hyp-name',
  credibility: 'cred',
  relevance: 'rel',
  flag: 'flag',
  removeEvidence: 'ev-remove',
  removeHypothesis: 'hyp-remove',
  matrixName: 'matrix-name',
  notes: 'panel-notes',
  answer: 'panel-level',
  openLink: 'panel-link-open',
  indicator: 'panel-indicator',
  markSeen: 'watch-seen',
  sourceLine: 'source-line',
  decisiveLine: 'decisive-line',
  challengerLine: 'challenger-line',
  changeLine: 'change-line',
  scoreRow: 'score-row',
  removeCopy: 'team-remove',
  teamMatter: 'team-matter',
  useRating: 'team-use',
});

// The kinds of the detail fields: the table's three columns and the rating panel's five
// fields, by the row's field each edits.
export const TABLE_DETAIL_KINDS = Object.freeze({
  code: 'ev-code',
  date: 'ev-date',
  type: 'ev-type',
});
export const PANEL_DETAIL_KINDS = Object.freeze({
  code: 'panel-code',
  date: 'panel-date',
  time: 'panel-time',
  type: 'panel-type',
  link: 'panel-link',
});

// The kinds whose first index is an evidence row of the matrix table.
const ROW_KINDS = new Set([
  KEY.cell,
  KEY.evidenceName,
  KEY.credibility,
  KEY.relevance,
  KEY.flag,
  KEY.removeEvidence,
  ...Object.values(TABLE_DETAIL_KINDS),
]);

const WHOLE = /^(0|[1-9][0-9]*)$/;

/** The key of `kind` for the given parts: `dataKey('cell', 3, 1)` is "cell:3:1". */
export function dataKey(kind, ...parts) {
  return parts.length === 0 ? kind : `${kind}:${parts.join(':')}`;
}

/** The key of the rating cell of evidence `e` under hypothesis `h`. */
export function cellKey(e, h) {
  return `${KEY.cell}:${e}:${h}`;
}

/** The key's kind: the text before its first colon. */
export function keyKind(key) {
  const colon = key.indexOf(':');
  return colon < 0 ? key : key.slice(0, colon);
}

/** The text after the key's kind ("" for a key without parts). */
export function keyRest(key) {
  const colon = key.indexOf(':');
  return colon < 0 ? '' : key.slice(colon + 1);
}

/** The entry indices a key names, or null when a part is no whole number. */
export function keyIndices(key) {
  const rest = keyRest(key);
  if (rest === '') return [];
  const parts = rest.split(':');
  return parts.every((part) => WHOLE.test(part)) ? parts.map(Number) : null;
}

/** The single index of a key of `kind` (`ev-name:3` gives 3), or null. */
export function indexOfKey(key, kind) {
  if (keyKind(key) !== kind) return null;
  const indices = keyIndices(key);
  return indices !== null && indices.length === 1 ? indices[0] : null;
}

/** The evidence row a key of a table row's element names, or null. */
export function rowOfKey(key) {
  if (!ROW_KINDS.has(keyKind(key))) return null;
  const indices = keyIndices(key);
  return indices !== null && indices.length > 0 ? indices[0] : null;
}

// The kinds whose only or last index is a hypothesis column of the matrix table.
const COLUMN_KINDS = new Set([KEY.cell, KEY.hypothesisName, KEY.removeHypothesis]);

/** The hypothesis column a key of a table column's element names, or null. */
export function columnOfKey(key) {
  if (!COLUMN_KINDS.has(keyKind(key))) return null;
  const indices = keyIndices(key);
  return indices !== null && indices.length > 0 ? indices.at(-1) : null;
}

/** The CSS selector of the element with `key`. */
export function keySelector(key) {
  return `[data-key="${key}"]`;
}

/** Whether `text` is a whole number as keys and select values write it ("0", "12"). */
export function isWhole(text) {
  return WHOLE.test(text);
}
