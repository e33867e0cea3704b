// The team view: other analysts' copies of the document beside yours, and what the page
// shows of the host's comparison (compare_copies). The team record in the state holds the
// copies as last read; the comparison is asked for anew whenever your matrix or a copy
// changes, and applied only if neither changed meanwhile (the team ticket).
//
// Analyst 0 is you; analyst i + 1 is copies[i]. Indices of hypotheses and rows are those
// of your matrix unless a line says otherwise.

import { isIndex } from './state.js';
import { baseName, evidenceLabel, formatDecibans, ratingLevel } from './texts.js';

export const TEAM_TEXTS = Object.freeze({
  question:
    "Show the other analysts' ratings? Ratings made after seeing others' tend to drift toward them, so rate every cell first if you can.",
  showRatings: 'Show ratings',
  keepRating: 'Keep rating',
  stripLabel: 'Team view',
  you: 'You',
  matter: 'Which disagreements matter?',
  noMatter: "No disagreement changes the team's leader or brings its lead under 3 dB.",
  noDisputes: 'The analysts agree on every cell.',
  useRating: 'Use this rating',
  othersHeading: "The analysts' ratings",
  noNotes: 'No notes.',
  removeCopyLabel: 'Copy to remove',
  remove: 'Remove',
  cancel: 'Cancel',
  disputedMark: '≠',
  missing: 'missing',
  comparing: 'Comparing…',
});

/** A copy's label: its file name without the extension ("north-desk" for north-desk.achz). */
export function copyLabel(path) {
  const name = baseName(path) ?? String(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

/** A team record with no copies yet. */
export function emptyTeam() {
  return { copies: [], result: null, version: 0, pending: false };
}

/**
 * The matrix of a copy's project that stands for your matrix `mine` (at `index` in your
 * project): the one of the same name when exactly one has it, else the one at the same
 * position, else none.
 */
export function matchingMatrix(project, mine, index) {
  const matrices = Array.isArray(project?.matrices) ? project.matrices : [];
  const named = matrices.filter((m) => m?.name === mine?.name);
  if (named.length === 1) return named[0];
  return isIndex(index, matrices.length) ? matrices[index] : null;
}

/** The argument of compare_copies for your matrix and the copies that have a matrix. */
export function compareArgument(team, matrix) {
  const copies = team.copies.filter((copy) => copy.matrix !== null);
  return {
    yours: { label: TEAM_TEXTS.you, matrix },
    copies: copies.map((copy) => ({ label: copy.label, matrix: copy.matrix })),
  };
}

// The index of each comparison, made once: every drawing in team view looks cells up in it.
const cellIndices = new WeakMap();

/**
 * The comparison's cells by "e:h" of your matrix: `{ ratings, disputed }`, ratings per
 * analyst (a rating, null for not applicable, "missing").
 */
export function teamCellIndex(result) {
  if (result === null || typeof result !== 'object') return new Map();
  let cells = cellIndices.get(result);
  if (cells) return cells;
  cells = new Map();
  for (const cell of Array.isArray(result.cells) ? result.cells : []) {
    cells.set(`${cell.evidence}:${cell.hypothesis}`, cell);
  }
  cellIndices.set(result, cells);
  return cells;
}

// "very unexpected", "not applicable", "missing": a rating as it is said after a name.
function spokenRating(rating) {
  if (rating === 'missing') return TEAM_TEXTS.missing;
  return ratingLevel(rating)
    .label.replace(/ \([^)]*\)$/, '')
    .toLowerCase();
}

function symbolOf(rating) {
  return rating === 'missing' ? '·' : ratingLevel(rating).symbol;
}

/**
 * What a cell shows and says in team view: the others' symbols in analyst order, and its
 * name: "Expected (4); disputed: north-desk very unexpected, south-desk expected".
 */
export function teamCellTexts(cell, analysts, ownRating) {
  const others = [];
  const spoken = [];
  for (let a = 1; a < cell.ratings.length; a += 1) {
    others.push(symbolOf(cell.ratings[a]));
    spoken.push(`${analysts[a]} ${spokenRating(cell.ratings[a])}`);
  }
  const verdict = cell.disputed ? 'disputed' : 'agreed';
  const said = `; ${verdict}: ${spoken.join(', ')}`;
  return {
    marks: others.join(' '),
    name: `${ratingLevel(ownRating).label}${said}`,
    others: said,
    title: others.length ? `${verdict}: ${spoken.join(', ')}` : '',
  };
}

function hypothesisName(matrix, h) {
  return isIndex(h, matrix?.hypotheses?.length ?? 0) ? matrix.hypotheses[h].name : '';
}

function evidenceText(matrix, e) {
  if (!isIndex(e, matrix?.evidence?.length ?? 0)) return '';
  const row = matrix.evidence[e];
  return `${evidenceLabel(row.number)} ${row.name}`;
}

function percent(fraction) {
  return typeof fraction === 'number' && Number.isFinite(fraction)
    ? `${Math.round(fraction * 100)}%`
    : '';
}

// The team leader's weight minus the runner-up's, from the team's means.
function teamMargin(team) {
  const order = Array.isArray(team?.order) ? team.order : [];
  if (order.length < 2) return null;
  const first = team.weights?.[order[0]];
  const second = team.weights?.[order[1]];
  return typeof first === 'number' && typeof second === 'number' ? first - second : null;
}

/**
 * The strip above the table: one entry per copy (its label, its leader, its agreement with
 * you, or why it cannot be read now), the team's leader with its margin, and the rows and
 * hypotheses that are only in some copies, named as they stand there.
 */
export function teamStrip(team, matrix) {
  const result = team.result;
  const shown = team.copies.filter((copy) => copy.matrix !== null);
  const copies = team.copies.map((copy) => {
    const a = shown.indexOf(copy) + 1;
    const parts = [copy.label];
    if (copy.matrix === null) {
      parts.push(`has no matrix named ${JSON.stringify(matrix?.name ?? '')}`);
    } else if (result && a > 0) {
      const leader = result.leaders?.[a];
      parts.push(
        isIndex(leader, matrix.hypotheses.length)
          ? `${hypothesisName(matrix, leader)} leads`
          : 'no leader',
      );
      const agreement = percent(result.agreement?.withYou?.[a]);
      if (agreement) parts.push(`${agreement} rated as you did`);
    }
    return {
      text: parts.join(' · '),
      unreadable: copy.unreadable ?? null,
      unreadableText: copy.unreadable
        ? `${copy.label} cannot be read now (${copy.unreadable}); its last good ratings stay shown.`
        : null,
    };
  });
  let leader = '';
  if (result) {
    const h = result.team?.leader;
    const margin = teamMargin(result.team);
    leader = isIndex(h, matrix.hypotheses.length)
      ? margin === null
        ? `Team: ${hypothesisName(matrix, h)} leads.`
        : `Team: ${hypothesisName(matrix, h)} leads by ${formatDecibans(margin)} dB.`
      : 'Team: no leader.';
    const overall = percent(result.agreement?.overall);
    if (overall) leader += ` ${overall} of the cells agreed.`;
  }
  return { copies, leader, onlyIn: onlyInLines(team, result, matrix) };
}

// "Only in north-desk: E7 Radio silence; H4 Feint." and "Not in south-desk: E5 …", from the
// alignment: items of a copy that match none of yours, and yours a copy lacks.
function onlyInLines(team, result, matrix) {
  if (!result) return [];
  const shown = team.copies.filter((copy) => copy.matrix !== null);
  const lines = [];
  for (const entry of Array.isArray(result.onlyIn) ? result.onlyIn : []) {
    const copy = shown[entry.analyst - 1];
    if (!copy) continue;
    const names = [
      ...(entry.evidence ?? []).map((e) => evidenceText(copy.matrix, e)),
      ...(entry.hypotheses ?? []).map((h) => hypothesisName(copy.matrix, h)),
    ];
    if (names.length) lines.push(`Only in ${copy.label}: ${names.join('; ')}.`);
  }
  shown.forEach((copy, i) => {
    const a = i + 1;
    const missing = [
      ...(result.evidence ?? []).flatMap((ids, e) =>
        ids?.[a] === null ? [evidenceText(matrix, e)] : [],
      ),
      ...(result.hypotheses ?? []).flatMap((ids, h) =>
        ids?.[a] === null ? [hypothesisName(matrix, h)] : [],
      ),
    ];
    if (missing.length) lines.push(`Not in ${copy.label}: ${missing.join('; ')}.`);
  });
  return lines;
}

/**
 * "Which disagreements matter?": one entry per cell in the host's order, with who rated
 * what and what each rating, taken by all, would do to the team's lead.
 */
export function matterLines(result, matrix) {
  const analysts = result?.analysts ?? [];
  const cells = teamCellIndex(result);
  const teamLeader = result?.team?.leader;
  return (Array.isArray(result?.matter) ? result.matter : []).map((entry) => {
    const cell = cells.get(`${entry.evidence}:${entry.hypothesis}`);
    const who = (cell?.ratings ?? []).map((rating, a) => `${analysts[a]} ${symbolOf(rating)}`);
    const options = (entry.options ?? []).map((option) => {
      const changes = option.leader !== teamLeader;
      const rated = ratingLevel(option.rating).label;
      const line = `If all rate it ${rated}: ${hypothesisName(matrix, option.leader)} leads by ${formatDecibans(option.marginDb)} dB.`;
      return changes ? `${line} (changes the team's leader)` : line;
    });
    return {
      evidence: entry.evidence,
      hypothesis: entry.hypothesis,
      text: `${evidenceText(matrix, entry.evidence)} × ${hypothesisName(matrix, entry.hypothesis)}: ${who.join(', ')}`,
      options,
    };
  });
}

/**
 * The rating panel's team section for a cell: every other analyst's rating and their notes
 * for the row, and whether "Use this rating" would change yours.
 */
export function teamPanelEntries(team, e, h, ownRating) {
  const result = team.result;
  const cell = teamCellIndex(result).get(`${e}:${h}`);
  if (!cell) return [];
  const shown = team.copies.filter((copy) => copy.matrix !== null);
  const entries = [];
  for (let a = 1; a < cell.ratings.length; a += 1) {
    const copy = shown[a - 1];
    const rating = cell.ratings[a];
    const theirRow = result.evidence?.[e]?.[a];
    const notes = isIndex(theirRow, copy?.matrix?.evidence?.length ?? 0)
      ? copy.matrix.evidence[theirRow].notes
      : '';
    entries.push({
      analyst: a,
      label: result.analysts?.[a] ?? copy?.label ?? '',
      rating,
      ratingText: rating === 'missing' ? TEAM_TEXTS.missing : ratingLevel(rating).label,
      notes: typeof notes === 'string' ? notes : '',
      usable: rating !== 'missing' && ratingLevel(rating) !== ratingLevel(ownRating),
    });
  }
  return entries;
}
