// What the team view adds to the page: the marks in each rating cell (the others' symbols,
// and a disputed cell's "≠" and outline, so that it stands out without colour), the strip
// above the table that names the copies and the team's lead, and the panel "Which
// disagreements matter?".

import { el } from './dom.js';
import { KEY, dataKey } from '../model/keys.js';
import { TEAM_TEXTS, matterLines, teamCellIndex, teamCellTexts, teamStrip } from '../model/team.js';

/** The comparison's cells with its analysts, or null outside team view or before one. */
export function teamCells(state) {
  const result = state.team?.result;
  if (!result) return null;
  return { cells: teamCellIndex(result), analysts: result.analysts ?? [] };
}

/** What cell (e, h) adds in team view: `{marks, name, title, disputed}`, or null. */
export function teamCell(view, e, h, value) {
  const cell = view?.cells.get(`${e}:${h}`);
  if (!cell) return null;
  return { ...teamCellTexts(cell, view.analysts, value), disputed: cell.disputed === true };
}

/** Adds the others' symbols (and a disputed cell's mark) to a rating cell. */
export function showTeamMarks(cell, team) {
  const doc = cell.ownerDocument;
  if (team.disputed) {
    cell.append(
      el(doc, 'span', 'disputed-mark', TEAM_TEXTS.disputedMark, { 'aria-hidden': 'true' }),
    );
  }
  if (team.marks) cell.append(el(doc, 'span', 'team-marks', team.marks, { 'aria-hidden': 'true' }));
  if (team.title) cell.title = team.title;
}

/** The strip above the table in team view. */
export function teamStripPart(b, state, matrix) {
  const { doc } = b;
  const team = state.team;
  const strip = teamStrip(team, matrix);
  const part = el(doc, 'section', 'team-strip', undefined, {
    role: 'region',
    'aria-label': TEAM_TEXTS.stripLabel,
  });
  const head = el(doc, 'p', 'team-leader', strip.leader || TEAM_TEXTS.comparing);
  part.append(head);
  const list = el(doc, 'ul', 'team-copies');
  strip.copies.forEach((copy, i) => {
    const item = el(doc, 'li', copy.unreadable ? 'team-copy unreadable' : 'team-copy');
    item.append(el(doc, 'span', 'team-copy-text', copy.text));
    item.append(
      b.button(dataKey(KEY.removeCopy, i), '×', {
        className: 'remove',
        label: `Remove ${team.copies[i].label} from the team view`,
        title: `Remove ${team.copies[i].label} from the team view`,
      }),
    );
    if (copy.unreadableText)
      item.append(el(doc, 'span', 'team-copy-unreadable', copy.unreadableText));
    list.append(item);
  });
  part.append(list);
  for (const line of strip.onlyIn) part.append(el(doc, 'p', 'team-only-in', line));
  const matterShown = team.matterShown === true && !state.enterEvidence;
  const matter = b.button('team-matter-btn', TEAM_TEXTS.matter, {
    disabled: state.enterEvidence || !team.result,
  });
  matter.setAttribute('aria-pressed', matterShown ? 'true' : 'false');
  part.append(matter);
  return part;
}

/** "Which disagreements matter?": each disputed cell that moves the team's lead. */
export function teamMatterPanel(b, state, matrix) {
  const { doc } = b;
  const panel = el(doc, 'aside', 'team-matter', undefined, { 'aria-label': TEAM_TEXTS.matter });
  panel.append(el(doc, 'h2', undefined, TEAM_TEXTS.matter));
  const lines = matterLines(state.team.result, matrix);
  if (lines.length === 0) {
    const anyDisputed = (state.team.result.cells ?? []).some((cell) => cell.disputed);
    panel.append(
      el(doc, 'p', 'team-matter-line', anyDisputed ? TEAM_TEXTS.noMatter : TEAM_TEXTS.noDisputes),
    );
    return panel;
  }
  const list = el(doc, 'ul');
  for (const line of lines) {
    const item = el(doc, 'li', 'team-matter-line');
    // A button, so the line is reachable by Tab and selects its cell.
    const select = b.button(
      dataKey(KEY.teamMatter, `${line.evidence}:${line.hypothesis}`),
      line.text,
      {
        className: 'team-matter-cell',
      },
    );
    select.setAttribute('data-evidence', String(line.evidence));
    select.setAttribute('data-hypothesis', String(line.hypothesis));
    const options = el(doc, 'ul');
    for (const option of line.options) options.append(el(doc, 'li', 'team-matter-option', option));
    item.append(select, options);
    list.append(item);
  }
  panel.append(list);
  return panel;
}
