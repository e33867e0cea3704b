// The handlers the view, the rating panel and the keyboard call, by name: each is one step
// of the controller (`update`), most of them a document edit through the edit path. The
// view never changes the state itself; it calls these.

import { folderLink } from '../model/links.js';
import { KEY, dataKey } from '../model/keys.js';
import {
  clearError,
  currentMatrix,
  normaliseSelection,
  selectCellNear,
  selectSourceRows,
  setScheme,
  setSort,
  switchMatrix,
  toggleRankHypotheses,
} from '../model/state.js';
import { STORAGE_KEYS, writeStored } from './preferences.js';

// The handlers of document edits (edits.js names them) and whether the rating panel closes
// first (the row or column it shows may go).
const EDIT_HANDLERS = {
  removeHypothesis: { closeRatingPanel: true },
  removeEvidence: { closeRatingPanel: true },
  setGrade: {},
  setColumnWidth: {},
  setEvidenceNotes: {},
  setEvidenceDetail: {},
  cycleFlag: {},
  markReviewed: {},
  setIndicator: { closeRatingPanel: true },
  setMatrixName: {},
  setHypothesisName: {},
  setEvidenceName: {},
};

// The handlers that add a row or column: the list it grows, and the key of the new item's
// name field, which takes the focus.
const ADD_HANDLERS = {
  addEvidence: ['evidence', KEY.evidenceName],
  addHypothesis: ['hypotheses', KEY.hypothesisName],
};

// Today in the local calendar as YYYY-MM-DD, the form of date that sorts in date order.
function today(date = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

/** The handlers of controller `c`. */
export function buildHandlers(c) {
  const state = c.state;
  const handlers = {};
  for (const [name, options] of Object.entries(EDIT_HANDLERS)) {
    handlers[name] = (...args) => c.edit(name, args, options);
  }
  for (const [name, [list, kind]] of Object.entries(ADD_HANDLERS)) {
    handlers[name] = () => {
      if (!c.edit(name, [])) return;
      const count = currentMatrix(state)?.[list].length ?? 0;
      if (count > 0) c.focusNewName(dataKey(kind, count - 1));
    };
  }
  return Object.assign(handlers, {
    requestDecisive: () => c.requestDecisive(),
    requestRobustness: () => c.requestRobustness(),
    requestWatch: () => c.analyses.request('watch'),
    markSeen: (e) => c.edit('markSeen', [e, today()], { closeRatingPanel: true }),
    // The rating panel's button: an indicator is seen, a row of evidence is watched for.
    toggleIndicator: (e) => {
      const row = currentMatrix(state)?.evidence[e];
      if (row?.indicator === true) handlers.markSeen(e);
      else if (row) handlers.setIndicator(e, true);
    },
    requestSources: () => c.requestSources(),
    selectSource: (i) => {
      c.update(() => selectSourceRows(state, i), { focusSelection: true });
    },
    // A line of an analysis panel or a score row: the cell it names, into the focus.
    selectCellNear: (e, h) => {
      c.update(() => selectCellNear(state, e, h), { focusSelection: true });
    },
    toggleEnterEvidence: () => c.toggleEnterEvidence(),
    duplicateMatrix: () => {
      c.ratingPanel.close({ focus: false });
      if (c.edit('duplicateMatrix', [])) c.focusNewName(KEY.matrixName);
    },
    switchMatrix: (index) => {
      c.ratingPanel.close({ focus: false });
      c.update(() => {
        switchMatrix(state, index);
        c.scores.request();
      });
    },
    setSort: (key) => {
      // A sort by a detail shows the detail columns, and that choice is remembered.
      const shown = state.showDetails;
      c.update(() => setSort(state, key));
      if (state.showDetails !== shown) c.rememberShowDetails();
    },
    setScheme: (name) => {
      c.update(() => setScheme(state, name));
      writeStored(c.storage, STORAGE_KEYS.scheme, name);
    },
    selectCell: (e, h) => {
      c.update(
        () => {
          state.selection = { evidence: e, hypothesis: h };
        },
        { focusSelection: true },
      );
    },
    openRatingPanel: () => {
      c.ratingPanel.open(state);
    },
    openCell: (e, h) => {
      c.handlers.selectCell(e, h);
      c.handlers.openRatingPanel();
    },
    toggleRankHypotheses: () => {
      c.update(() => {
        toggleRankHypotheses(state);
        normaliseSelection(state);
      });
      writeStored(c.storage, STORAGE_KEYS.rankHypotheses, String(state.rankHypotheses));
    },
    toggleTeamMatter: () => {
      c.update(() => {
        if (!state.team) return false;
        state.team.matterShown = !state.team.matterShown;
        return true;
      });
    },
    removeCopy: (i) => c.team.remove(i),
    dismissError: () => {
      c.update(() => {
        clearError(state);
      });
    },
    // The file the error is about, where it is: its folder in the desktop's file manager.
    showErrorFile: () => {
      if (state.errorFile) c.openLink(folderLink(state.errorFile));
    },
  });
}
