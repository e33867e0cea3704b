// Every fixed text the user reads on the main page and the help page, the few
// formatting rules that turn numbers and paths into display text, and the texts the view
// and the exports both derive from the state (the decisive and robustness lines, the file
// name). Pure:
// no DOM, so both pages, the exports and the tests can load it anywhere.

import { isIndex } from './state.js';

export const APP_NAME = 'Veradin';

// ---- Ratings, grades and flags -------------------------------------------------

/** The question every rating cell answers. */
export const CELL_QUESTION = 'If this hypothesis were true, how expected would this item be?';

/**
 * The answers in scale order, then not applicable (`value` null). `key` is what the
 * keyboard and the rating panel accept for it; `className` colours cells and swatches.
 */
export const RATING_LEVELS = Object.freeze(
  [
    { value: 'veryUnexpected', symbol: '--', label: 'Very unexpected (1)', key: '1' },
    { value: 'unexpected', symbol: '-', label: 'Unexpected (2)', key: '2' },
    { value: 'noBearing', symbol: '0', label: 'No bearing (3)', key: '3' },
    { value: 'expected', symbol: '+', label: 'Expected (4)', key: '4' },
    { value: 'veryExpected', symbol: '++', label: 'Very expected (5)', key: '5' },
    { value: null, symbol: 'NA', label: 'Not applicable (N)', key: 'N' },
  ].map((level) => Object.freeze({ ...level, className: `v-${level.value ?? 'na'}` })),
);

const NOT_APPLICABLE = RATING_LEVELS[RATING_LEVELS.length - 1];

/** The level of a rating value; anything that is not one of the five is not applicable. */
export function ratingLevel(value) {
  return (
    RATING_LEVELS.find((level) => level.value !== null && level.value === value) ?? NOT_APPLICABLE
  );
}

export function ratingSymbol(value) {
  return ratingLevel(value).symbol;
}

export function ratingClass(value) {
  return ratingLevel(value).className;
}

export function ratingLabel(value) {
  return ratingLevel(value).label;
}

export const FLAG_SYMBOLS = Object.freeze({ none: '·', red: 'R', blue: 'B' });

/** The symbol of a flag; an unknown flag shows as none. */
export function flagSymbol(flag) {
  return Object.hasOwn(FLAG_SYMBOLS, flag) ? FLAG_SYMBOLS[flag] : FLAG_SYMBOLS.none;
}

/** Colour schemes in menu order; each option shows its own name. */
export const SCHEME_OPTIONS = Object.freeze(['safe', 'blue-yellow', 'red-green']);

// ---- Matrix view ---------------------------------------------------------------

export const UNTITLED_FILE_NAME = 'untitled.achz';
/** Follows the file name while the document has unsaved changes. */
export const DIRTY_MARK = ' •';

export const VIEW_TEXTS = Object.freeze({
  dismiss: 'Dismiss',
  showFile: 'Show the File',
  groupMatrix: 'Matrix',
  groupAdd: 'Add',
  groupMode: 'Mode',
  groupScores: 'Scores',
  groupColours: 'Colours',
  matrixSelectTooltip: 'Matrix',
  matrixNameLabel: 'Matrix name',
  duplicate: 'Duplicate',
  addEvidence: 'Evidence',
  addEvidenceLabel: 'Add evidence',
  addHypothesis: 'Hypothesis',
  addHypothesisLabel: 'Add hypothesis',
  showScores: 'Show scores',
  enterEvidence: 'Enter Evidence',
  sortLabel: 'Sort evidence by',
  rankHypotheses: 'Rank hypotheses by weight',
  decisive: 'Which evidence is decisive?',
  robustness: 'How solid is the lead?',
  sources: 'Which sources does the lead rest on?',
  noSharedSources: 'No two rows share a source link.',
  schemeLabel: 'Colour scheme',
  modeStrip: 'Enter Evidence mode: scores are hidden and rows are in entry order while you rate.',
  importBanner:
    "These ratings were entered as 'consistent / inconsistent'. The cell now asks how expected each item is if the hypothesis were true. Ratings may deserve a second look.",
  markReviewed: 'Mark as reviewed',
  groupHypotheses: 'Hypotheses',
  groupEvidenceQuality: 'Evidence quality',
  evidence: 'Evidence',
  credibility: 'Credibility',
  relevance: 'Relevance',
  flag: 'Flag',
  hypothesisNameLabel: 'Hypothesis name',
  evidenceNameLabel: 'Evidence name',
  remove: '×',
  removeHypothesis: 'Remove hypothesis',
  removeEvidence: 'Remove evidence',
  scoreDb: 'Weight of evidence',
  scoreLegacy: 'Inconsistency Score',
  scoreLegacyWeighted: 'Weighted Inconsistency',
  scoreRowTooltip: 'Select the cell of the hypothesis this row puts first, in the selected row',
  disagree:
    'The count and the weight of evidence disagree here. Look at the evidence that decides the lead.',
  legendLabel: 'Rating legend',
  explanation:
    'Decibans: 3 dB behind is odds of 2 to 1 against, 10 dB is 10 to 1, 20 dB is 100 to 1; under 1 dB is a tie. Help explains the unit.',
  noDecisive: 'No single row changes the leading hypothesis.',
  noOtherHypothesis: 'There is no other hypothesis to compare.',
  noMatrix: 'This project has no matrix.',
  noMatrixHint: 'Use File → New to start one, or File → Open to load an .ach or .achz file.',
});

/** "E12" for the row numbered 12. */
export function evidenceLabel(number) {
  return `E${number}`;
}

/** One line of the decisive-evidence panel. */
export function decisiveLineText(number, leader, margin, flips) {
  const line = `Without ${evidenceLabel(number)}, ${leader} leads by ${formatDecibans(margin)} dB.`;
  return flips ? `${line} (changes the leader)` : line;
}

/** The panel's line when no row is decisive but a smallest margin is known. */
export function smallestMarginText(number, margin) {
  return `${VIEW_TEXTS.noDecisive} Smallest margin after removing ${evidenceLabel(number)}: ${formatDecibans(margin)} dB.`;
}

// ---- Accessible names ---------------------------------------------------------
// What assistive technology says for the matrix's cells, headers and controls, whose
// visible text (a symbol, a field, a mark) says little when spoken.

/** Names a hypothesis whose name is empty or blank. */
export const UNNAMED_HYPOTHESIS = 'Unnamed hypothesis';

function isBlank(text) {
  return typeof text !== 'string' || text.trim() === '';
}

/** A hypothesis column header: the hypothesis name. */
export function hypothesisHeaderName(name) {
  return isBlank(name) ? UNNAMED_HYPOTHESIS : name;
}

/** An evidence row header: "E4 No forward fuel stockpiles seen" (or "E4" without a name). */
export function evidenceHeaderName(number, name) {
  const label = evidenceLabel(number);
  return isBlank(name) ? label : `${label} ${name}`;
}

const GRADE_NAMES = Object.freeze({ credibility: 'Credibility', relevance: 'Relevance' });

/** A grade select: "Credibility of E4", "Relevance of E4". */
export function gradeSelectName(field, number) {
  return `${GRADE_NAMES[field]} of ${evidenceLabel(number)}`;
}

/** The flag button, named after the flag its symbol shows: "Flag: red". */
export function flagButtonName(flag) {
  return `Flag: ${Object.hasOwn(FLAG_SYMBOLS, flag) ? flag : 'none'}`;
}

/** "Remove hypothesis H1 Attack"; the bare tooltip text for a hypothesis without a name. */
export function removeHypothesisName(name) {
  return isBlank(name) ? VIEW_TEXTS.removeHypothesis : `${VIEW_TEXTS.removeHypothesis} ${name}`;
}

/** "Remove evidence E4". */
export function removeEvidenceName(number) {
  return `${VIEW_TEXTS.removeEvidence} ${evidenceLabel(number)}`;
}

/**
 * A score as spoken: the shown text with a leading hyphen written as the minus sign
 * (U+2212), which speech reads as "minus" rather than as a dash.
 */
export function spokenScore(text) {
  return text.startsWith('-') ? `\u2212${text.slice(1)}` : text;
}

/** A rating cell as spoken: "H2 Bluff, E1 Troops moved to border, Very expected (5)". */
export function ratingCellName(hypothesis, number, evidence, value) {
  return `${hypothesisHeaderName(hypothesis)}, ${evidenceHeaderName(number, evidence)}, ${ratingLabel(value)}`;
}

/** What the rating panel says it rates: "H2 Bluff, E1 Troops moved to border. Now Very expected (5)." */
export function ratingPanelCell(hypothesis, row, h) {
  const values = Array.isArray(row.values) ? row.values : [];
  return `${hypothesisHeaderName(hypothesis)}, ${evidenceHeaderName(row.number, row.name)}. Now ${ratingLabel(values[h])}.`;
}

/** Announced when a change of the ratings gives the lead to another hypothesis. */
export function leaderNotice(name) {
  return `${hypothesisHeaderName(name)} now leads.`;
}

// ---- The toolbar ---------------------------------------------------------------

/** The toolbar's file name and its tooltip. */
export function fileNameTexts(state) {
  const name = baseName(state.path) ?? UNTITLED_FILE_NAME;
  return {
    text: state.dirty ? name + DIRTY_MARK : name,
    tooltip: state.path ? state.path : name,
  };
}

// ---- Formatting ----------------------------------------------------------------

/**
 * A number of decibans with exactly one decimal place ("4.3", "-3.0"). An exact half
 * rounds away from zero, as toFixed rounds the magnitude and writes the sign apart; a
 * value that rounds to zero is "0.0", whatever its sign.
 */
export function formatDecibans(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  const text = value.toFixed(1);
  return text === '-0.0' ? '0.0' : text;
}

/** "-3.2 dB"; empty for a value that is not a finite number. */
export function formatDb(value) {
  const text = formatDecibans(value);
  return text === '' ? '' : `${text} dB`;
}

/**
 * A score as a plain number: whole values without a decimal point ("2", "-3"), others
 * in the shortest decimal form that reads back as the same value ("1.5").
 */
export function formatPlainNumber(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  if (Number.isInteger(value)) {
    return Number.isSafeInteger(value) ? String(value === 0 ? 0 : value) : BigInt(value).toString();
  }
  return String(value);
}

/**
 * The last component of a path: the text after the last "/" or "\", the whole path
 * when it has neither, null for no path or an empty one.
 */
export function baseName(path) {
  if (typeof path !== 'string' || path === '') return null;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}

// ---- Controller messages -------------------------------------------------------

export const MESSAGES = Object.freeze({
  discardUnsaved: 'Discard unsaved changes?',
  loadRaced: 'The project changed while loading; try again.',
  exportNoMatrix: 'This project has no matrix to export.',
  exportStale:
    'The scores could not be computed, so the export was cancelled. Fix the error and try again.',
  saveNoReply: (path, seconds) =>
    `Could not save ${path}: no answer within ${seconds} seconds; the changes are still unsaved and kept in the draft.`,
  pageReloaded:
    'The window stopped unexpectedly and was loaded again; your unsaved changes are back, still unsaved.',
  pageReloadedNothingKept:
    'The window stopped unexpectedly and was loaded again; no unsaved changes had been kept.',
});

/** The status line while a file is read or written for longer than a moment. */
export const BUSY_TEXTS = Object.freeze({
  opening: (name) => `Opening ${name}…`,
  saving: (name) => `Saving ${name}…`,
});

/** The base of an export's suggested name when the project has no file yet. */
export const UNTITLED_EXPORT_BASE = 'untitled';

// ---- Rating panel --------------------------------------------------------------

export const RATING_PANEL_TEXTS = Object.freeze({
  label: CELL_QUESTION,
  question: CELL_QUESTION,
  close: '×',
  closeLabel: 'Close',
  notes: 'Notes',
});

// ---- Evidence details ----------------------------------------------------------

export const DETAIL_TEXTS = Object.freeze({
  section: 'Details',
  labels: Object.freeze({
    code: 'Code',
    date: 'Date',
    time: 'Time',
    type: 'Type',
    link: 'Source link',
  }),
  // The form that sorts correctly under the plain-text date order; a hint, not a rule.
  dateHint: 'YYYY-MM-DD',
  open: 'Open',
  openTooltip: "Open the source link with the desktop's default application",
});

/** A detail field in the table, named with its row as the grade selects are: "Date of E4". */
export function detailFieldName(field, number) {
  return `${DETAIL_TEXTS.labels[field]} of ${evidenceLabel(number)}`;
}

/** The row's date, time, type and code, the filled ones, on one line ("" when none is). */
export function detailsLine(row) {
  return [row.date, row.time, row.type, row.code]
    .filter((text) => typeof text === 'string' && text.trim() !== '')
    .join(' · ');
}

/** The tooltip of a row's header: its details line above its notes. */
export function evidenceTooltip(row) {
  const notes = typeof row.notes === 'string' ? row.notes : '';
  const line = detailsLine(row);
  if (line === '') return notes;
  return notes === '' ? line : `${line}\n${notes}`;
}

// ---- Dialogs -------------------------------------------------------------------

export const DIALOG_CLOSE = 'Close';

export const WELCOME_TEXTS = Object.freeze({
  heading: `Welcome to ${APP_NAME}`,
  openRecent: 'Open recent',
  noRecent: 'No recent files yet.',
  start: 'Start',
  newFile: 'New file',
  openFile: 'Open file…',
  learn: 'Learn',
  openExample: 'Open the worked example',
  gettingStarted: 'Getting started',
  showAtStartup: 'Show at startup',
  close: DIALOG_CLOSE,
});

export const ABOUT_TEXTS = Object.freeze({
  heading: APP_NAME,
  body: 'Release 1 makes three changes: the cell asks how expected an item would be if the hypothesis were true; the weight of evidence is shown in decibans beside the legacy inconsistency count; and “Which evidence is decisive?” names the rows the leading hypothesis depends on.',
  close: DIALOG_CLOSE,
});

/** "Version 0.2.1". */
export function versionText(version) {
  return `Version ${version}`;
}

export const LEAVE_EVIDENCE_TEXTS = Object.freeze({
  heading: 'Show the scores?',
  body: 'Leaving Enter Evidence mode shows the weight of evidence and the inconsistency count. Ratings made while the scores are visible tend to drift toward the leading hypothesis, so rate every cell first if you can.',
  confirm: 'Show scores',
  cancel: 'Keep rating',
});

// The offer of the unsaved work a crash or a kill left behind, at the next start.
export const DRAFT_TEXTS = Object.freeze({
  closedWith: (name) => `Veradin closed with unsaved changes to ${name}.`,
  untitled: 'an untitled project',
  time: (when) => `The draft is from ${when}.`,
  changedOnDisk: 'The file was changed on disk since then.',
  restore: 'Restore',
  discard: 'Discard',
});

// ---- Exports -------------------------------------------------------------------

/** Between the matrix name and the product name in an exported page's title. */
export const EXPORT_TITLE_SEPARATOR = ' — ';

// ---- Help page -----------------------------------------------------------------

export const HELP_TEXTS = Object.freeze({
  title: `${APP_NAME} Help`,
  contentsLabel: 'Sections',
  oddsBehindBy: 'Behind by',
  oddsAgainst: 'Odds against',
});

/** The help sections in page order: id (also the fragment after "help-") and heading. */
export const HELP_SECTIONS = Object.freeze(
  [
    { id: 'start', heading: 'Getting started' },
    { id: 'rating', heading: 'Rating a cell' },
    { id: 'question', heading: 'The cell question' },
    { id: 'weight', heading: 'The weight of evidence row' },
    { id: 'reading', heading: 'Reading the numbers' },
    { id: 'legacy', heading: 'Why the Inconsistency Score is still shown' },
    { id: 'decisive', heading: 'Which evidence is decisive?' },
    { id: 'robustness', heading: 'How solid is the lead?' },
    { id: 'indicators', heading: 'What would change the picture?' },
    { id: 'shared-sources', heading: 'Which sources does the lead rest on?' },
    { id: 'team', heading: 'Working as a team' },
    { id: 'flags', heading: 'Flags' },
    { id: 'enter-evidence', heading: 'Enter Evidence mode' },
    { id: 'not', heading: 'What this program is not' },
    { id: 'sources', heading: 'Sources' },
  ].map((section) => Object.freeze(section)),
);

/** The decibans-to-odds table of the weight section: [behind by, odds against]. */
export const HELP_ODDS_ROWS = Object.freeze(
  [
    ['0 dB', 'even'],
    ['1 dB', '1.25 to 1 (just perceptible)'],
    ['3 dB', '2 to 1'],
    ['5 dB', 'about 3 to 1'],
    ['10 dB', '10 to 1'],
    ['20 dB', '100 to 1'],
    ['30 dB', '1000 to 1'],
  ].map((row) => Object.freeze(row)),
);

/** Sentences the help page quotes word for word. */
export const HELP_QUOTES = Object.freeze({
  diagnosticity:
    "Diagnosticity is the spread of a row's decibans across the hypotheses: a row that says the same about every hypothesis scores zero, whatever it says.",
  legacyScore:
    'The Inconsistency Score is computed exactly as PARC ACH computed it: it counts only refuting cells, one for unexpected and two for very unexpected, so an old file reproduces its old numbers. It ignores confirming evidence.',
  decisive:
    'The button removes each evidence row in turn, rescores the matrix and lists the rows without which the leading hypothesis loses the lead or leads by less than 3 dB (odds of 2 to 1). Rows that change the leader are marked in the matrix.',
});
