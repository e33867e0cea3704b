// The page parts around the matrix table, built for the content (view-content.js): the
// error bar, the toolbar, the notices, the legend, the decisive-evidence, robustness,
// indicator and sources panels, and the empty state of a project without matrices.

import { effectiveSort, SORT_KEYS } from '../model/order.js';
import { KEY, dataKey } from '../model/keys.js';
import { RATING_LEVELS, SCHEME_OPTIONS, VIEW_TEXTS as T, fileNameTexts } from '../model/texts.js';
import {
  INDICATOR_TEXTS,
  decisiveLines,
  markSeenName,
  noDecisiveLine,
  ratingChangeName,
  robustnessLines,
  sourcesLines,
  watchLines,
} from '../model/analysis-texts.js';
import { el } from './dom.js';

export function errorBar(b, state) {
  const bar = el(b.doc, 'div', 'error-bar');
  bar.setAttribute('role', 'alert');
  bar.append(el(b.doc, 'span', 'error-text', String(state.error)));
  if (state.errorFile) bar.append(b.button('error-show-file', T.showFile));
  bar.append(b.button('error-dismiss', T.dismiss));
  return bar;
}

function group(b, area, caption, ...controls) {
  const node = el(b.doc, 'div', 'tb-group');
  node.setAttribute('data-area', area);
  node.setAttribute('role', 'group');
  node.setAttribute('aria-label', caption);
  const label = el(b.doc, 'span', 'tb-caption', caption);
  label.setAttribute('aria-hidden', 'true');
  node.append(label, ...controls);
  return node;
}

function pressed(node, on) {
  node.setAttribute('aria-pressed', on ? 'true' : 'false');
  return node;
}

export function toolbar(b, state, matrix) {
  const { doc } = b;
  const none = !matrix;
  const matrices = Array.isArray(state.project?.matrices) ? state.project.matrices : [];

  const matrixSelect = b.select(
    'matrix-select',
    matrices.map((m, i) => [String(i), m.name]),
    String(state.activeMatrix),
  );
  matrixSelect.title = T.matrixSelectTooltip;
  // A tooltip alone is no dependable name for assistive technology.
  matrixSelect.setAttribute('aria-label', T.matrixSelectTooltip);
  matrixSelect.disabled = matrices.length === 0;
  const matrixName = b.textField(KEY.matrixName, matrix ? matrix.name : '', T.matrixNameLabel);
  matrixName.disabled = none;

  const fileName = fileNameTexts(state);
  const file = el(doc, 'span', 'file-name', fileName.text);
  file.title = fileName.tooltip;

  const scoresOff = none || state.enterEvidence;
  const sortLabel = el(doc, 'label', 'sort-label', T.sortLabel);
  sortLabel.htmlFor = 'sort-select';
  const sort = b.select(
    'sort-select',
    SORT_KEYS.map(({ key, label }) => [key, label]),
    effectiveSort(state),
  );
  sort.id = 'sort-select';
  sort.setAttribute('aria-label', T.sortLabel);
  sort.disabled = scoresOff;
  const decisiveShown = Boolean(state.decisive) && !state.enterEvidence;
  const robustnessShown = Boolean(state.robustness) && !state.enterEvidence;
  const watchShown = Boolean(state.watch) && !state.enterEvidence;
  const sourcesShown = Boolean(state.sources) && !state.enterEvidence;

  const scheme = b.select(
    'scheme-select',
    SCHEME_OPTIONS.map((name) => [name, name]),
    state.scheme,
  );
  scheme.setAttribute('aria-label', T.schemeLabel);

  const narrowBreak = el(doc, 'div', 'tb-break tb-break-narrow');
  const bar = el(doc, 'div', 'toolbar');
  bar.append(
    group(
      b,
      'matrix',
      T.groupMatrix,
      b.labelOf(matrixSelect),
      matrixSelect,
      b.labelOf(matrixName),
      matrixName,
      b.button('duplicate-matrix', T.duplicate, { disabled: none }),
    ),
    group(
      b,
      'add',
      T.groupAdd,
      b.button('add-evidence', T.addEvidence, { label: T.addEvidenceLabel, disabled: none }),
      b.button('add-hypothesis', T.addHypothesis, { label: T.addHypothesisLabel, disabled: none }),
    ),
    file,
    el(doc, 'div', 'tb-break'),
    group(
      b,
      'mode',
      T.groupMode,
      b.button('enter-evidence', state.enterEvidence ? T.showScores : T.enterEvidence),
    ),
    group(
      b,
      'scores',
      T.groupScores,
      sortLabel,
      sort,
      pressed(
        b.button('rank-hypotheses', T.rankHypotheses, { disabled: scoresOff }),
        state.rankHypotheses,
      ),
      pressed(b.button('decisive-btn', T.decisive, { disabled: scoresOff }), decisiveShown),
      pressed(b.button('robustness-btn', T.robustness, { disabled: scoresOff }), robustnessShown),
      pressed(b.button('watch-btn', INDICATOR_TEXTS.panel, { disabled: scoresOff }), watchShown),
      pressed(b.button('sources-btn', T.sources, { disabled: scoresOff }), sourcesShown),
    ),
    group(b, 'colours', T.groupColours, b.labelOf(scheme), scheme),
    narrowBreak,
  );
  return bar;
}

export function notice(doc, className, text) {
  const node = el(doc, 'div', className, text);
  node.setAttribute('role', 'status');
  return node;
}

export function importBanner(b) {
  const banner = notice(b.doc, 'import-banner');
  banner.append(
    el(b.doc, 'span', 'banner-text', T.importBanner),
    b.button('mark-reviewed', T.markReviewed),
  );
  return banner;
}

export function legend(doc) {
  const list = el(doc, 'div', 'legend');
  list.setAttribute('role', 'list');
  list.setAttribute('aria-label', T.legendLabel);
  for (const level of RATING_LEVELS) {
    const item = el(doc, 'span', 'legend-item');
    item.setAttribute('role', 'listitem');
    item.append(el(doc, 'span', `swatch ${level.className}`), `${level.symbol}  ${level.label}`);
    list.append(item);
  }
  return list;
}

// A line of an analysis panel: a button that reads as its text and selects the cell it
// names (`evidence`, `hypothesis`: a null one stays the selected cell's). Each line is so
// reached by Tab and spoken, which a list item is not.
function lineButton(b, key, text, evidence, hypothesis, label) {
  const button = b.button(key, text, { className: 'line-button', label });
  if (Number.isInteger(evidence)) button.setAttribute('data-evidence', String(evidence));
  if (Number.isInteger(hypothesis)) button.setAttribute('data-hypothesis', String(hypothesis));
  return button;
}

// A list item of `className` holding its line's button.
function lineItem(b, className, button) {
  const item = el(b.doc, 'li', className);
  item.append(button);
  return item;
}

// "Which evidence is decisive?": one line per decisive row; a line selects its row's cell
// in the selected column.
export function decisivePanel(b, matrix, decisive) {
  const { doc } = b;
  const panel = el(doc, 'aside', 'decisive');
  panel.setAttribute('aria-label', T.decisive);
  panel.append(el(doc, 'h2', undefined, T.decisive));
  const lines = decisiveLines(matrix, decisive);
  if (lines.length === 0) {
    panel.append(el(doc, 'p', 'decisive-line', noDecisiveLine(matrix, decisive)));
    return panel;
  }
  const list = el(doc, 'ul');
  lines.forEach((line, i) => {
    const row = decisive.rows[i]?.row;
    const button = lineButton(b, dataKey(KEY.decisiveLine, i), line.text, row, null);
    const item = lineItem(b, 'decisive-line', button);
    item.title = line.tooltip;
    list.append(item);
  });
  panel.append(list);
  return panel;
}

// "How solid is the lead?": the headline, then each challenger with the changes that would
// put it ahead. A challenger's line selects its column in the selected row, a change the
// cell it changes.
export function robustnessPanel(b, matrix, robustness) {
  const { doc } = b;
  const panel = el(doc, 'aside', 'robustness-panel');
  panel.setAttribute('aria-label', T.robustness);
  const lines = robustnessLines(matrix, robustness);
  panel.append(
    el(doc, 'h2', undefined, T.robustness),
    el(doc, 'p', 'robustness-line', lines.headline),
  );
  if (lines.challengers.length === 0) return panel;
  const list = el(doc, 'ul');
  lines.challengers.forEach((challenger, i) => {
    const result = robustness.challengers[i];
    const item = lineItem(
      b,
      'robustness-line',
      lineButton(b, dataKey(KEY.challengerLine, i), challenger.text, null, result?.hypothesis),
    );
    if (challenger.changes.length > 0) {
      const changes = el(doc, 'ul');
      challenger.changes.forEach((change, j) => {
        const cell = result.changes[j];
        const button = lineButton(
          b,
          dataKey(KEY.changeLine, i, j),
          change,
          cell?.evidence,
          cell?.hypothesis,
          ratingChangeName(matrix, cell),
        );
        changes.append(lineItem(b, 'robustness-change', button));
      });
      item.append(changes);
    }
    list.append(item);
  });
  panel.append(list);
  return panel;
}

// "Which sources does the lead rest on?": the headline, then one line per source; a line is
// a button that selects the source's rows.
export function sourcesPanel(b, matrix, sources) {
  const { doc } = b;
  const panel = el(doc, 'aside', 'sources-panel');
  panel.setAttribute('aria-label', T.sources);
  const { headline, lines } = sourcesLines(matrix, sources);
  panel.append(el(doc, 'h2', undefined, T.sources), el(doc, 'p', 'sources-line', headline));
  if (lines.length === 0) return panel;
  const list = el(doc, 'ul');
  lines.forEach((line, i) => {
    const button = b.button(dataKey(KEY.sourceLine, i), line.text, {
      className: 'sources-line',
      title: line.tooltip,
    });
    const item = el(doc, 'li');
    item.append(button);
    list.append(item);
  });
  panel.append(list);
  return panel;
}

export function emptyState(doc) {
  const node = el(doc, 'div', 'empty-state');
  node.append(
    el(doc, 'p', 'no-matrix', T.noMatrix),
    el(doc, 'p', 'no-matrix-hint', T.noMatrixHint),
  );
  return node;
}

// "What would change the picture?": per indicator what seeing it would do, with a button
// that marks it seen, then the strongest single item between the leader and the runner-up.
export function watchPanel(b, matrix, watch) {
  const { doc } = b;
  const panel = el(doc, 'aside', 'watch-panel');
  panel.setAttribute('aria-label', INDICATOR_TEXTS.panel);
  panel.append(el(doc, 'h2', undefined, INDICATOR_TEXTS.panel));
  const lines = watchLines(matrix, watch);
  if (lines.indicators.length === 0) {
    panel.append(el(doc, 'p', 'watch-line', INDICATOR_TEXTS.none));
  } else {
    const list = el(doc, 'ul');
    for (const line of lines.indicators) {
      const item = el(doc, 'li', 'watch-line');
      item.append(
        el(doc, 'span', 'watch-label', line.label),
        ' ',
        el(doc, 'span', 'watch-text', line.text),
        ' ',
        b.button(dataKey(KEY.markSeen, line.evidence), INDICATOR_TEXTS.markSeen, {
          className: 'watch-seen',
          label: markSeenName(matrix.evidence[line.evidence].number),
          title: INDICATOR_TEXTS.markSeenTooltip,
        }),
      );
      list.append(item);
    }
    panel.append(list);
  }
  if (lines.separator !== null) panel.append(el(doc, 'p', 'watch-separator', lines.separator));
  return panel;
}
