// The texts of the analyses, derived from their results: the decisive-evidence, robustness,
// indicators and sources panels, and what a screen reader hears when the scores or an
// analysis come in. The view, the exports and the controller's announcements share them.

import { isIndex } from './state.js';
import {
  decisiveLineText,
  evidenceHeaderName,
  evidenceLabel,
  formatDb,
  formatDecibans,
  hypothesisHeaderName,
  ratingLabel,
  ratingSymbol,
  smallestMarginText,
  spokenScore,
  VIEW_TEXTS,
} from './texts.js';

/** The row's number text, or its position + 1 when the row no longer exists. */
function rowNumber(matrix, row) {
  return isIndex(row, matrix.evidence.length) ? matrix.evidence[row].number : String(row + 1);
}

/**
 * The decisive-evidence panel's lines, `{text, tooltip}` in the result's order. A row or
 * leader that names nothing is shown by number and as an empty name.
 */
export function decisiveLines(matrix, decisive) {
  const rows = Array.isArray(decisive?.rows) ? decisive.rows : [];
  return rows.map((entry) => {
    const row = entry?.row;
    const leader = entry?.leader;
    const name = isIndex(leader, matrix.hypotheses.length) ? matrix.hypotheses[leader].name : '';
    return {
      text: decisiveLineText(rowNumber(matrix, row), name, entry?.margin, entry?.flips === true),
      tooltip: isIndex(row, matrix.evidence.length) ? matrix.evidence[row].name : '',
    };
  });
}

/** The single line shown when no row is decisive. */
export function noDecisiveLine(matrix, decisive) {
  const smallest = decisive?.smallestMargin;
  if (!Array.isArray(smallest) || smallest.length !== 2) return VIEW_TEXTS.noDecisive;
  return smallestMarginText(rowNumber(matrix, smallest[0]), smallest[1]);
}

/** "1 rating", "2 ratings". */
function ratingCount(n) {
  return n === 1 ? '1 rating' : `${n} ratings`;
}

/** The robustness panel's first line. `fewest` is null when no challenger can be put ahead. */
export function robustnessHeadline(leader, fewest) {
  if (fewest === null) {
    return `${leader} leads; no change of ratings alone would put another hypothesis ahead.`;
  }
  return `${leader} leads; ${ratingCount(fewest)} would have to be different for another hypothesis to lead.`;
}

/** One challenger's line: how many ratings would put it ahead, and how far behind it is. */
export function challengerLineText(name, ratings, behindDb) {
  const behind = `${formatDb(behindDb)} behind`;
  return ratings === null
    ? `${name}: no change of ratings alone, ${behind}`
    : `${name}: ${ratingCount(ratings)}, ${behind}`;
}

/** One rating change under a challenger's line. */
export function ratingChangeText(evidence, hypothesis, from, to) {
  return `${evidence} under ${hypothesis}: ${ratingSymbol(from)} → ${ratingSymbol(to)}`;
}

// The name of the item at `i` of `list`, or an empty name when there is none.
function nameAt(list, i) {
  return isIndex(i, list.length) ? list[i].name : '';
}

/**
 * A rating change of a `lead_robustness` result as a reader hears it, the ratings in words:
 * "Troops moved to border under H1 Attack: Very expected (5) to Very unexpected (1)".
 */
export function ratingChangeName(matrix, change) {
  const evidence = nameAt(matrix.evidence, change?.evidence);
  const hypothesis = nameAt(matrix.hypotheses, change?.hypothesis);
  return `${evidence} under ${hypothesis}: ${ratingLabel(change?.from)} to ${ratingLabel(change?.to)}`;
}

// A count from the result, or null.
function countOrNull(value) {
  return Number.isInteger(value) ? value : null;
}

/**
 * The robustness panel's texts for a `lead_robustness` result: the headline, then one line
 * per challenger in the result's order with the texts of its changes.
 */
export function robustnessLines(matrix, robustness) {
  const challengers = Array.isArray(robustness?.challengers) ? robustness.challengers : [];
  if (challengers.length === 0) return { headline: VIEW_TEXTS.noOtherHypothesis, challengers: [] };
  const counts = challengers
    .map((c) => countOrNull(c?.ratingsToOvertake))
    .filter((n) => n !== null);
  const fewest = counts.length > 0 ? Math.min(...counts) : null;
  return {
    headline: robustnessHeadline(nameAt(matrix.hypotheses, robustness.leader), fewest),
    challengers: challengers.map((c) => ({
      text: challengerLineText(
        nameAt(matrix.hypotheses, c?.hypothesis),
        countOrNull(c?.ratingsToOvertake),
        c?.behindDb,
      ),
      changes: (Array.isArray(c?.changes) ? c.changes : []).map((change) =>
        ratingChangeText(
          nameAt(matrix.evidence, change?.evidence),
          nameAt(matrix.hypotheses, change?.hypothesis),
          change?.from,
          change?.to,
        ),
      ),
    })),
  };
}

// ---- Indicators to watch ------------------------------------------------------
// A row marked as an indicator is an item not seen yet, rated as it would be if seen; it
// counts in no score until it is marked seen.

export const INDICATOR_TEXTS = Object.freeze({
  group: 'Indicators to watch',
  panel: 'What would change the picture?',
  watch: 'Watch for this',
  watchTooltip:
    'Make this row an indicator: an item not seen yet, rated as it would be if it were seen. It counts in no score until it is marked seen.',
  markSeen: 'Mark as seen',
  markSeenTooltip: 'Count this row as evidence from now on; an empty date becomes today.',
  none: 'No indicators to watch. Mark a row "Watch for this" to see what seeing it would do.',
  noLeader: 'If seen: no hypothesis leads.',
});

/** An indicator's row header: "E6 Field hospitals set up, indicator". */
export function indicatorHeaderName(number, name) {
  return `${evidenceHeaderName(number, name)}, indicator`;
}

/** "Mark E6 as seen". */
export function markSeenName(number) {
  return `Mark ${evidenceLabel(number)} as seen`;
}

/** "+1.2", "-0.4", "±0.0": a change of the lead. */
export function signedDecibans(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  const magnitude = formatDecibans(Math.abs(value));
  if (magnitude === formatDecibans(0)) return `±${magnitude}`;
  return `${value < 0 ? '-' : '+'}${magnitude}`;
}

/** What seeing one indicator would do, from its entry of a `watch_indicators` result. */
export function indicatorLineText(leader, marginDb, changesLeader, changeDb) {
  if (leader === null) return INDICATOR_TEXTS.noLeader;
  if (changesLeader) return `If seen: ${leader} takes the lead by ${formatDb(marginDb)}.`;
  const change = signedDecibans(changeDb);
  const by = `If seen: ${leader} still leads, by ${formatDb(marginDb)}`;
  return change === '' ? `${by}.` : `${by} (${change} dB).`;
}

/** The line on the strongest single item that could come between the leader and the runner-up. */
export function separatorLineText(leader, runnerUp, newLeader, marginDb) {
  const verb = newLeader === leader ? 'leave' : 'put';
  return `An item very expected under ${runnerUp} and very unexpected under ${leader}, of high credibility and relevance, would ${verb} ${newLeader} ahead by ${formatDb(marginDb)}.`;
}

/**
 * The panel's texts for a `watch_indicators` result with the lead it was computed against
 * (`leadDb`): one line per indicator in the result's order, `{evidence, label, text}`, and
 * the separator's line or null.
 */
export function watchLines(matrix, watch) {
  const entries = Array.isArray(watch?.indicators) ? watch.indicators : [];
  const hypotheses = matrix.hypotheses;
  const indicators = entries
    .filter((entry) => isIndex(entry?.evidence, matrix.evidence.length))
    .map((entry) => {
      const row = matrix.evidence[entry.evidence];
      const leader = isIndex(entry.leader, hypotheses.length)
        ? hypotheses[entry.leader].name
        : null;
      return {
        evidence: entry.evidence,
        label: evidenceHeaderName(row.number, row.name),
        text: indicatorLineText(
          leader,
          entry.marginDb,
          entry.changesLeader === true,
          entry.marginDb - watch.leadDb,
        ),
      };
    });
  const separator = watch?.separator;
  const between = Array.isArray(separator?.between) ? separator.between : [];
  const separatorLine =
    between.length === 2
      ? separatorLineText(
          nameAt(hypotheses, between[0]),
          nameAt(hypotheses, between[1]),
          nameAt(hypotheses, separator.leader),
          separator.marginDb,
        )
      : null;
  return { indicators, separator: separatorLine };
}

/**
 * What a reader hears when the scores are shown: the weight-of-evidence row in rank order,
 * "Weight of evidence: H2 Bluff 0.0 dB, H3 Exercise −5.4 dB, H1 Attack −23.0 dB."
 */
export function scoresSummary(matrix, scores) {
  const order = Array.isArray(scores?.order) ? scores.order : [];
  const parts = order
    .filter((h) => isIndex(h, matrix.hypotheses.length))
    .map((h) => {
      const name = hypothesisHeaderName(matrix.hypotheses[h].name);
      return `${name} ${spokenScore(formatDb(scores.relative?.[h]))}`;
    });
  return `${VIEW_TEXTS.scoreDb}: ${parts.join(', ')}.`;
}

/**
 * A score row as a reader hears it, in the columns' order, `shown(h)` its text under
 * hypothesis h: "Weight of evidence: H1 Attack −23.0 dB, H2 Bluff 0.0 dB, H3 Exercise −5.4 dB".
 */
export function scoreRowName(matrix, label, columns, shown) {
  const parts = columns
    .filter((h) => isIndex(h, matrix.hypotheses.length))
    .map((h) => `${hypothesisHeaderName(matrix.hypotheses[h].name)} ${spokenScore(shown(h))}`);
  return `${label}: ${parts.join(', ')}`;
}

/**
 * What a reader hears when an analysis panel opens: its title and what it says (of the
 * robustness panel, the headline and each challenger's line, without the rating changes
 * listed under it). `kind` is "decisive", "robustness" or "sources".
 */
export function analysisSummary(kind, matrix, result) {
  if (kind === 'robustness') {
    const { headline, challengers } = robustnessLines(matrix, result);
    const said = [headline, ...challengers.map((c) => `${c.text}.`)].join(' ');
    return `${VIEW_TEXTS.robustness} ${said}`;
  }
  if (kind === 'sources') {
    return `${VIEW_TEXTS.sources} ${sourcesLines(matrix, result).headline}`;
  }
  const lines = decisiveLines(matrix, result).map((line) => line.text);
  const said = lines.length > 0 ? lines.join(' ') : noDecisiveLine(matrix, result);
  return `${VIEW_TEXTS.decisive} ${said}`;
}

/** "1 row", "3 rows". */
export function rowCountText(n) {
  return n === 1 ? '1 row' : `${n} rows`;
}

/** The sources panel's first line: the shared rows, and who leads with each source once. */
export function sourcesHeadline(rows, sources, leader, marginDb) {
  if (sources === 0) return VIEW_TEXTS.noSharedSources;
  const shared = sources === 1 ? '1 shared source' : `${sources} shared sources`;
  return `${rowCountText(rows)} come from ${shared}; counted once each, ${leader} leads by ${formatDb(marginDb)}.`;
}

/**
 * One line of the sources panel. A row without a link is its own source and is named as
 * "Which evidence is decisive?" names it.
 */
export function sourceLineText(source, rows, firstNumber, leader, marginDb, changesLeader) {
  const without = source === '' ? evidenceLabel(firstNumber) : `${source} (${rowCountText(rows)})`;
  const line = `Without ${without}, ${leader} leads by ${formatDb(marginDb)}.`;
  return changesLeader ? `${line} (changes the leader)` : line;
}

/**
 * The sources panel's texts for a `decisive_sources` result: the headline, then one line per
 * source in the result's order, `{text, tooltip, rows}` with the rows it selects and their
 * names as its tooltip.
 */
export function sourcesLines(matrix, result) {
  const sources = Array.isArray(result?.sources) ? result.sources : [];
  const once = result?.countedOnce;
  return {
    headline: sourcesHeadline(
      countOrNull(result?.sharedRows) ?? 0,
      countOrNull(result?.sharedSources) ?? 0,
      nameAt(matrix.hypotheses, once?.leader),
      once?.marginDb,
    ),
    lines: sources.map((entry) => {
      const rows = (Array.isArray(entry?.evidence) ? entry.evidence : []).filter((e) =>
        isIndex(e, matrix.evidence.length),
      );
      return {
        text: sourceLineText(
          typeof entry?.source === 'string' ? entry.source : '',
          rows.length,
          rows.length > 0 ? matrix.evidence[rows[0]].number : '',
          nameAt(matrix.hypotheses, entry?.leader),
          entry?.marginDb,
          entry?.changesLeader === true,
        ),
        tooltip: rows
          .map((e) => evidenceHeaderName(matrix.evidence[e].number, matrix.evidence[e].name))
          .join('\n'),
        rows,
      };
    }),
  };
}
