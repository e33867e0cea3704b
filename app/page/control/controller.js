// The page's one active object. It owns the page state, talks to the native side through
// its commands (bridge.js) and the `menu` event, and turns every user action into a state
// operation followed by a full re-render. The handlers and the menu ids are tables below;
// scoring is the score scheduler's (scoring.js), page storage the preferences module's,
// the draft of unsaved work the draft keeper's (draft-keeper.js).
//
// File and menu work runs one job at a time on a queue; the view's handlers run at once.
// Results that come back late are checked against the state's counters before they are
// applied, so an edit made while a command was running always wins.

import { commandBackend } from './bridge.js';
import { BusyIndicator } from '../view/busy.js';
import { createRatingPanel } from '../view/rating-panel.js';
import { buildExportRecord, exportCsv, exportHtml, suggestedExportName } from '../model/export.js';
import { attachKeyboard } from '../view/keyboard.js';
import {
  closeWelcomeDialog,
  openAboutDialog,
  openDraftDialog,
  openLeaveEvidenceDialog,
  openWelcomeDialog,
} from '../view/dialogs.js';
import { handOverDraft } from './draft-handover.js';
import { DraftKeeper } from './draft-keeper.js';
import { isTextField } from '../view/dom.js';
import { redoEdit, runEdit, undoEdit } from '../model/edits.js';
import { History } from '../model/history.js';
import { KEY, cellKey, dataKey, keySelector } from '../model/keys.js';
import { LeaderNotice } from '../view/leader-notice.js';
import {
  STORAGE_KEYS,
  pageStorage,
  readPreferences,
  showWelcomeAtStartup,
  writeStored,
} from './preferences.js';
import { ScoreScheduler } from './score-scheduler.js';
import * as edits from '../model/state.js';
import { applyTheme, isTheme, readTheme, writeTheme } from '../view/theme.js';
import {
  baseName,
  BUSY_TEXTS,
  MESSAGES,
  SCHEME_OPTIONS,
  UNTITLED_FILE_NAME,
} from '../model/texts.js';
import { historyKey } from '../model/undo-keys.js';
import { commitFocusedField, followScroll, renderView } from '../view/view.js';

const {
  PageState,
  currentMatrix,
  applyDecisive,
  applyProject,
  applySaved,
  applyRobustness,
  beginLoad,
  decisiveTicket,
  clearDecisive,
  clearRobustness,
  loadAccepted,
  normaliseSelection,
  robustnessTicket,
  saveTicket,
} = edits;

/** The lead below which a row counts as decisive, in decibans. */
const DECISIVE_THRESHOLD_DB = 3;

// The analyses the Scores group asks for on request: what the state holds of each, how it
// is asked for, and how its result is taken, or dropped when the matrix changed meanwhile.
const ANALYSES = {
  decisive: {
    held: (state) => state.decisive,
    clear: clearDecisive,
    ticket: decisiveTicket,
    ask: (backend, matrix) => backend.decisiveRows(matrix, DECISIVE_THRESHOLD_DB),
    apply: applyDecisive,
  },
  robustness: {
    held: (state) => state.robustness,
    clear: clearRobustness,
    ticket: robustnessTicket,
    ask: (backend, matrix) => backend.leadRobustness(matrix),
    apply: applyRobustness,
  },
};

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
};

// The handlers that change only the view: the operation, whether the shown matrix needs
// scores, and whether the rating panel closes first.
const VIEW_HANDLERS = {
  switchMatrix: [edits.switchMatrix, { scores: true, closeRatingPanel: true }],
};

// The name handlers: the name each would replace; an unchanged name changes nothing and
// draws nothing.
const NAME_HANDLERS = {
  setMatrixName: (matrix) => matrix.name,
  setHypothesisName: (matrix, h) => matrix.hypotheses[h]?.name,
  setEvidenceName: (matrix, e) => matrix.evidence[e]?.name,
};

// The handlers that add a row or column: the list it grows, and the key of the new item's
// name field, which takes the focus.
const ADD_HANDLERS = {
  addEvidence: ['evidence', KEY.evidenceName],
  addHypothesis: ['hypotheses', KEY.hypothesisName],
};

// Menu ids that act at once rather than on the work queue: like the keys they stand for,
// they belong to where the focus is now, and the state's counters drop whatever result a
// queued job is still waiting for.
const HISTORY_IDS = new Set(['undo', 'redo']);

// What each menu id does; every id runs as a job on the work queue.
const MENU_ACTIONS = {
  new: (c) => c.newFile(),
  open: (c) => c.open(),
  'open-example': (c) => c.openExample(),
  save: (c) => c.save(),
  'save-as': (c) => c.saveAs(),
  quit: (c) => c.quit(),
  'close-requested': (c) => c.quit(),
  'carrying-rows': (c) =>
    c.state.enterEvidence || !currentMatrix(c.state) ? undefined : c.requestDecisive(),
  'enter-evidence': (c) => c.handlers.toggleEnterEvidence(),
  'duplicate-matrix': (c) => c.handlers.duplicateMatrix(),
  'add-evidence': (c) => c.handlers.addEvidence(),
  'add-hypothesis': (c) => c.handlers.addHypothesis(),
  help: (c) => c.showHelp(),
  welcome: (c) => c.showWelcome(),
  about: (c) => {
    openAboutDialog(c.root);
  },
  'toggle-legacy-weighted': (c) => c.toggleLegacyWeighted(),
  'show-details': (c) => c.toggleShowDetails(),
  print: (c) => c.print(),
  'export-csv': (c) => c.exportMatrix('csv'),
  'export-html': (c) => c.exportMatrix('html'),
};

// Menu ids that carry a value after their prefix: a path, a scheme, a theme.
const MENU_PREFIXES = {
  'open-recent:': (c, path) => c.openPath(path, 'recent'),
  'open-path:': (c, path) => c.openPath(path, 'os'),
  'colour-scheme:': (c, name) => c.chooseScheme(name),
  'appearance:': (c, mode) => c.chooseTheme(mode),
};

/** The text a failure shows: the native side fails with its message as a string. */
function failureText(failure) {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

/** Whether `last` (null before the first report) has every value of `next`. */
function sameValues(last, next) {
  return last !== null && Object.keys(next).every((key) => next[key] === last[key]);
}

// Menu marks and enabled states are a convenience: not awaited, and a failure is not shown.
function sendQuietly(send) {
  try {
    Promise.resolve(send()).catch(() => {});
  } catch {
    // as above
  }
}

export class PageController {
  constructor(options = {}) {
    // 1. Options, handlers, preferences.
    this.root = options.root;
    this.backend = options.backend ?? commandBackend();
    this.storage = 'storage' in options ? (options.storage ?? null) : pageStorage();
    this.state = new PageState();
    this.history = new History();
    this.history.reset(null);
    this.lastUndoState = null;
    this.scores = new ScoreScheduler({
      state: this.state,
      score: (matrix) => this.backend.scoreMatrix(matrix),
      scored: () => {
        this.render();
        this.leaderNotice.scored(this.state);
      },
      failed: (failure) => this.fail(failure),
      delayMs: options.debounceMs ?? 50,
    });
    this.drafts = new DraftKeeper({
      backend: {
        saveDraft: (draft, options) => handOverDraft(this.backend, draft, options),
        discardDraft: (id) => this.backend.discardDraft(id),
      },
      snapshot: () => ({
        project: this.state.project,
        path: this.state.path,
        matrix: this.state.activeMatrix,
      }),
      report: (failure) => this.fail(failure),
    });
    // Opens and saves that wait on the disk say so after a moment.
    this.busy = new BusyIndicator(this.root, { delayMs: options.busyDelayMs });
    this.leaderNotice = new LeaderNotice(this.root);
    // The analyses with a request under way; each runs one at a time.
    this.analysesInFlight = new Set();
    this.lastMenuState = null;
    this.lastUnsaved = null;
    this.unsavedTail = Promise.resolve();
    this.panelPosition = null;
    this.rendering = false;
    // While printing, every row of a long matrix is drawn.
    this.printing = false;
    this.disposed = false;
    this.handlers = this.buildHandlers();
    this.ratingPanel = createRatingPanel(this.root, {
      choose: (e, h, rating) => this.setCell(e, h, rating),
      commitNotes: (e, text) => this.edit('setEvidenceNotes', [e, text]),
      commitDetail: (e, field, text) => this.edit('setEvidenceDetail', [e, field, text]),
      openLink: (link) => this.openLink(link),
      focusCell: (e, h) => this.focusKey(cellKey(e, h)),
      position: () => this.panelPosition,
      setPosition: (left, top) => {
        this.panelPosition = { left, top };
      },
    });
    this.keyboardDeps = {
      state: this.state,
      setCell: (e, h, rating) => this.setCell(e, h, rating),
      select: (e, h) => this.handlers.selectCell(e, h),
      openRatingPanel: () => this.handlers.openRatingPanel(),
      closeRatingPanel: () => this.ratingPanel.close({ focus: true }),
    };
    this.detachKeyboard = null;
    this.readPreferences();

    // 2. The menu listener: every id goes on the work queue.
    const registration = Promise.resolve().then(() =>
      this.backend.onMenu((id) => {
        if (HISTORY_IDS.has(id)) this.historyCommand(id);
        else this.queue(() => this.handleMenu(id));
      }),
    );
    this.menu = {
      ready: registration.then(() => undefined),
      unlisten: () => {
        registration.then(
          (stop) => stop?.(),
          () => {},
        );
      },
    };
    this.menu.ready.catch(() => {}); // reported by the boot sequence

    // 3. Boot; the queue starts behind it.
    this.ready =
      options.boot === false ? Promise.resolve() : this.boot().catch((e) => this.fail(e));
    this.tail = this.ready;

    // 4. Text activity and window size.
    this.onTextActivity = (event) => {
      if (!isTextField(event.target)) return;
      this.reportUnsaved(true);
      this.syncUndoState();
    };
    this.onTextLeave = (event) => {
      if (!isTextField(event.target)) return;
      setTimeout(() => {
        if (this.disposed) return;
        const active = this.root.ownerDocument.activeElement;
        if (isTextField(active) && this.root.contains(active)) return;
        this.reportUnsaved(this.hasUnsavedChanges());
        this.syncUndoState();
      }, 0);
    };
    // The history's keys when no text field has the focus. While Edit's items are enabled
    // the native menu takes these keys first and sends its ids; this covers the rest.
    this.onHistoryKey = (event) => {
      const action = historyKey(event);
      if (!action || isTextField(event.target) || event.defaultPrevented) return;
      event.preventDefault();
      this.historyCommand(action);
    };
    this.onResize = () => {
      this.ratingPanel.place();
      followScroll(this.root);
    };
    this.root.addEventListener('input', this.onTextActivity, true);
    this.root.addEventListener('focusin', this.onTextActivity, true);
    this.root.addEventListener('focusout', this.onTextLeave, true);
    this.root.ownerDocument.addEventListener('keydown', this.onHistoryKey);
    this.window?.addEventListener('resize', this.onResize);

    // 5. The empty state, drawn in this same turn right after the boot's first native call
    // is on its way. WebKit lays out what a module script drew before it runs the promise
    // jobs the script queued, so drawn here directly, that layout would hold up the call.
    const drawEmpty = () => this.render();
    this.menu.ready.then(drawEmpty, drawEmpty);
  }

  get window() {
    return this.root.ownerDocument.defaultView;
  }

  readPreferences() {
    Object.assign(this.state, readPreferences(this.storage));
    this.state.theme = readTheme(this.storage);
  }

  /** Whether the welcome dialog opens at start-up; null without storage (no checkbox). */
  showWelcomeAtStartup() {
    return showWelcomeAtStartup(this.storage);
  }

  // ---- Handlers the view, the rating panel and the keyboard call ------------------

  buildHandlers() {
    const state = this.state;
    const closeRatingPanel = () => this.ratingPanel.close({ focus: false });
    const commit = () => this.commitFocusedField();
    const handlers = {};
    for (const [name, options] of Object.entries(EDIT_HANDLERS)) {
      handlers[name] = (...args) => this.edit(name, args, options);
    }
    for (const [name, [operation, options]] of Object.entries(VIEW_HANDLERS)) {
      handlers[name] = (...args) => this.changeView(operation, args, options);
    }
    for (const [name, current] of Object.entries(NAME_HANDLERS)) {
      handlers[name] = (...args) => {
        const matrix = currentMatrix(state);
        const text = args.at(-1);
        if (!matrix || current(matrix, ...args) === text) return;
        this.edit(name, args);
      };
    }
    for (const [name, [list, kind]] of Object.entries(ADD_HANDLERS)) {
      handlers[name] = () => {
        this.edit(name, []);
        const count = currentMatrix(state)?.[list].length ?? 0;
        if (count > 0) this.focusNewName(dataKey(kind, count - 1));
      };
    }
    return Object.assign(handlers, {
      requestDecisive: () => this.requestDecisive(),
      requestRobustness: () => this.requestRobustness(),
      toggleEnterEvidence: () => this.toggleEnterEvidence(),
      duplicateMatrix: () => {
        closeRatingPanel();
        commit();
        if (!currentMatrix(state)) return;
        this.edit('duplicateMatrix', []);
        this.focusNewName(KEY.matrixName);
      },
      setSort: (key) => {
        // A sort by a detail shows the detail columns, and that choice is remembered.
        const shown = state.showDetails;
        this.changeView(edits.setSort, [key]);
        if (state.showDetails !== shown) this.rememberShowDetails();
      },
      setScheme: (name) => {
        edits.setScheme(state, name);
        writeStored(this.storage, STORAGE_KEYS.scheme, name);
        this.render();
      },
      selectCell: (e, h) => {
        state.selection = { evidence: e, hypothesis: h };
        this.render({ focusSelection: true });
      },
      openRatingPanel: () => {
        this.ratingPanel.open(state);
      },
      openCell: (e, h) => {
        this.handlers.selectCell(e, h);
        this.handlers.openRatingPanel();
      },
      toggleRankHypotheses: () => {
        commit();
        edits.toggleRankHypotheses(state);
        writeStored(this.storage, STORAGE_KEYS.rankHypotheses, String(state.rankHypotheses));
        normaliseSelection(state);
        this.render();
      },
      dismissError: () => {
        state.error = null;
        this.render();
      },
    });
  }

  /**
   * The one path of every document change: the edit named `name` (edits.js) is applied and
   * recorded as an undo step, the unsaved flag follows the history, scoring is scheduled
   * when the scores' inputs or the shown matrix changed, and the page redraws.
   */
  edit(name, args, { closeRatingPanel = false, focusSelection = false } = {}) {
    if (closeRatingPanel) this.ratingPanel.close({ focus: false });
    this.afterChange(() => runEdit(this.state, this.history, name, ...args), { focusSelection });
  }

  /** Applies one view operation (no document change), scores a newly shown matrix, redraws. */
  changeView(operation, args, { scores = false, closeRatingPanel = false } = {}) {
    if (closeRatingPanel) this.ratingPanel.close({ focus: false });
    operation(this.state, ...args);
    if (scores) this.scores.request();
    this.render();
  }

  /** Rates a cell for the keyboard and the rating panel. */
  setCell(e, h, rating) {
    this.edit('setCell', [e, h, rating], { focusSelection: true });
  }

  /** Undoes the last document change, showing and selecting where it happened. */
  undo() {
    this.moveInHistory(undoEdit);
  }

  /** Redoes the last undone document change, showing and selecting where it happened. */
  redo() {
    this.moveInHistory(redoEdit);
  }

  moveInHistory(move) {
    // The panel's notes are committed first: they are the latest change.
    this.ratingPanel.close({ focus: false });
    this.afterChange(() => move(this.state, this.history), { focusSelection: true });
  }

  afterChange(change, { focusSelection }) {
    const { generation, revision } = this.state;
    change();
    const { state } = this;
    if (state.generation !== generation || state.revision !== revision) this.scores.request();
    this.render({ focusSelection });
  }

  /**
   * Edit → Undo and Redo, and their keys: in a text field they act on its typing, as the web
   * view's own editing commands; elsewhere on the document's history.
   */
  historyCommand(action) {
    const doc = this.root.ownerDocument;
    if (isTextField(doc.activeElement)) {
      doc.execCommand(action);
      return;
    }
    if (action === 'undo') this.undo();
    else this.redo();
  }

  commitFocusedField() {
    commitFocusedField(this.state, this.handlers, this.root.ownerDocument);
  }

  /** Focuses the element with `data-key` `key` and returns it (null when there is none). */
  focusKey(key) {
    const element = this.root.querySelector(keySelector(key));
    element?.focus();
    return element;
  }

  // A new item's name field gets the focus with its default name selected, so what the
  // user types replaces "Evidence 4" instead of being appended to it.
  focusNewName(key) {
    this.focusKey(key)?.select();
  }

  // ---- Drawing and reporting ----------------------------------------------------

  /**
   * Draws the page from the state, attaches the keyboard to the new table, then tells the
   * native side the menu state and whether anything is unsaved. A render asked for while
   * one is under way (committing the focused field renders) is folded into that one,
   * which draws afterwards and so shows the newer state.
   */
  render({ focusSelection = false } = {}) {
    if (this.disposed) return;
    if (this.rendering) {
      this.focusAfterRender ||= focusSelection;
      return;
    }
    this.rendering = true;
    this.focusAfterRender = focusSelection;
    try {
      renderView(this.root, this.state, this.handlers, { focusSelection, drawAll: this.printing });
    } finally {
      this.rendering = false;
    }
    const selection = this.state.selection;
    if (this.focusAfterRender && !focusSelection && selection) {
      this.focusKey(cellKey(selection.evidence, selection.hypothesis));
    }
    this.detachKeyboard?.();
    const table = this.root.querySelector('table.matrix');
    this.detachKeyboard = table ? attachKeyboard(table, this.keyboardDeps) : null;
    this.syncMenuState();
    this.syncUndoState();
    this.reportUnsaved(this.hasUnsavedChanges());
    this.keepDraft();
  }

  /** Tells the draft keeper whether the document holds unsaved changes, and which version. */
  keepDraft() {
    const { state } = this;
    const version = `${state.docVersion}:${state.generation}:${state.activeMatrix}:${state.path}`;
    this.drafts.update(state.dirty && state.project !== null, version);
  }

  hasUnsavedChanges() {
    return this.state.dirty || this.ratingPanel.textsDiffer(this.state);
  }

  /** Sends the unsaved flag when it differs from the last one sent; reports stay in order. */
  reportUnsaved(unsaved) {
    if (unsaved === this.lastUnsaved) return this.unsavedTail;
    this.lastUnsaved = unsaved;
    this.unsavedTail = this.unsavedTail.then(async () => {
      try {
        await this.backend.setUnsaved(unsaved);
      } catch {
        this.lastUnsaved = null;
        // A lost "true" would let the window close without asking: try it once more.
        if (!unsaved) return;
        try {
          await this.backend.setUnsaved(true);
          this.lastUnsaved ??= true;
        } catch {
          // Given up; the next change of the flag reports again.
        }
      }
    });
    return this.unsavedTail;
  }

  menuState() {
    const { state } = this;
    return {
      scheme: state.scheme,
      legacyWeighted: state.showLegacyWeighted,
      enterEvidence: state.enterEvidence,
      hasMatrix: currentMatrix(state) !== null,
      theme: state.theme,
      showDetails: state.showDetails,
    };
  }

  syncMenuState() {
    const next = this.menuState();
    if (sameValues(this.lastMenuState, next)) return;
    this.lastMenuState = next;
    sendQuietly(() => this.backend.setMenuState(next));
  }

  /**
   * Tells the native side whether Edit's Undo and Redo have anything to act on, when that
   * changed: in a text field they always do (its typing), elsewhere the history says.
   */
  syncUndoState() {
    const typing = isTextField(this.root.ownerDocument.activeElement);
    const next = {
      canUndo: typing || this.history.canUndo,
      canRedo: typing || this.history.canRedo,
    };
    if (sameValues(this.lastUndoState, next)) return;
    this.lastUndoState = next;
    sendQuietly(() => this.backend.setUndoState(next));
  }

  /** Sends the menu state even when unchanged: puts the native marks back to the page's. */
  sendMenuStateAgain() {
    this.lastMenuState = null;
    this.syncMenuState();
  }

  /** Shows a failure in the error bar; a newer failure replaces the shown one. */
  fail(failure) {
    this.state.error = failureText(failure);
    closeWelcomeDialog(this.root);
    this.render();
  }

  // ---- The work queue and the boot sequence -------------------------------------

  /** Runs `job` after every job queued before it; its failure is reported. */
  queue(job) {
    this.tail = this.tail.then(job).catch((failure) => this.fail(failure));
    return this.tail;
  }

  async boot() {
    let menuReady = true;
    try {
      await this.menu.ready;
    } catch (failure) {
      menuReady = false;
      this.fail(failure);
    }
    let pending = null;
    if (menuReady) {
      try {
        pending = (await this.backend.takePendingOpen()) ?? null;
      } catch (failure) {
        this.fail(failure);
      }
    }
    // The draft a crash left behind comes first; a document handed over opens after it.
    const restored = menuReady ? await this.offerDraft() : false;
    if (pending !== null) await this.openPath(pending, 'os');
    if (!this.state.project) {
      // A file that failed to open at start-up keeps its message above the new project.
      const kept = this.state.error;
      await this.loadUntitled(() => this.backend.newProject());
      if (kept !== null) {
        this.state.error = kept;
        this.render();
      }
    }
    await this.refreshRecent();
    if (
      !restored &&
      pending === null &&
      this.state.error === null &&
      this.showWelcomeAtStartup() !== false
    ) {
      this.showWelcome();
    }
  }

  /**
   * Offers the draft of unsaved work an earlier session left behind. Resolves to true when
   * its work was restored. A draft that cannot be read has been set aside by the native
   * side; its message shows and the start goes on.
   */
  async offerDraft() {
    let draft;
    try {
      draft = await this.backend.readDraft();
    } catch (failure) {
      this.fail(failure);
      return false;
    }
    if (!draft) return false;
    const { choice } = openDraftDialog(this.root, {
      name: baseName(draft.path),
      when: new Date(draft.savedAt).toLocaleString(),
      changedOnDisk: draft.changedOnDisk === true,
    });
    const answer = await choice;
    if (answer === 'discard') {
      try {
        await this.backend.discardDraft(draft.id);
      } catch (failure) {
        this.fail(failure);
      }
    }
    if (answer !== 'restore') return false;
    this.restoreDraft(draft);
    return true;
  }

  /** The draft's project as it was: its path (so Save writes there), its matrix, unsaved. */
  restoreDraft(draft) {
    const { state } = this;
    this.putProject(draft.path ?? null, draft.project);
    edits.switchMatrix(state, draft.matrix);
    edits.markDirty(state);
    // The file on disk is not this project, so no point of its history is the saved one:
    // undo cannot make it look unchanged.
    this.history.forgetSaved();
    this.drafts.adoptLeftover(draft.id);
    this.scores.request();
    this.render();
  }

  async handleMenu(id) {
    if (Object.hasOwn(MENU_ACTIONS, id)) return MENU_ACTIONS[id](this);
    for (const [prefix, action] of Object.entries(MENU_PREFIXES)) {
      if (id.startsWith(prefix)) return action(this, id.slice(prefix.length));
    }
    return undefined;
  }

  // ---- Preferences the menu sets ------------------------------------------------

  toggleLegacyWeighted() {
    edits.toggleLegacyWeighted(this.state);
    writeStored(this.storage, STORAGE_KEYS.legacyWeighted, String(this.state.showLegacyWeighted));
    this.render();
  }

  toggleShowDetails() {
    edits.toggleShowDetails(this.state);
    this.rememberShowDetails();
    this.render();
  }

  rememberShowDetails() {
    writeStored(this.storage, STORAGE_KEYS.showDetails, String(this.state.showDetails));
  }

  chooseScheme(name) {
    if (SCHEME_OPTIONS.includes(name)) this.handlers.setScheme(name);
    this.sendMenuStateAgain();
  }

  chooseTheme(mode) {
    if (isTheme(mode)) {
      this.state.theme = mode;
      writeTheme(mode, this.storage);
      applyTheme(mode, this.root.ownerDocument.documentElement);
    }
    this.sendMenuStateAgain();
  }

  // ---- Welcome, help ------------------------------------------------------------

  showWelcome() {
    const actions = {
      openRecent: (path) => this.queue(() => this.openPath(path, 'recent')),
      newFile: () => this.queue(() => this.newFile()),
      openFile: () => this.queue(() => this.open()),
      openExample: () => this.queue(() => this.openExample()),
      showHelp: () => this.queue(() => this.showHelp()),
      setShowAtStartup: (show) => {
        writeStored(this.storage, STORAGE_KEYS.showWelcome, show ? 'true' : 'false');
      },
    };
    openWelcomeDialog(this.root, [...this.state.recent], this.showWelcomeAtStartup(), actions);
  }

  async showHelp() {
    await this.backend.showHelp();
  }

  /** Asks the host to open a source link outside the page; its refusal shows as an error. */
  async openLink(link) {
    try {
      await this.backend.openLink(link);
    } catch (failure) {
      this.fail(failure);
    }
  }

  // ---- Files --------------------------------------------------------------------

  /** Asks before anything replaces or ends a document with unsaved changes. */
  async confirmDiscard() {
    this.ratingPanel.close({ focus: false });
    this.commitFocusedField();
    if (!this.state.dirty) return true;
    return (await this.backend.confirmDiscard(MESSAGES.discardUnsaved)) === true;
  }

  async newFile() {
    if (!(await this.confirmDiscard())) return;
    await this.loadUntitled(() => this.backend.newProject());
  }

  async openExample() {
    if (!(await this.confirmDiscard())) return;
    await this.loadUntitled(() => this.backend.exampleProject());
  }

  /** A new project or the worked example: applied without a path, so Save asks for one. */
  async loadUntitled(fetchProject) {
    const ticket = beginLoad(this.state);
    let project;
    try {
      project = await fetchProject();
    } catch (failure) {
      this.fail(failure);
      return;
    }
    this.applyLoad(ticket, null, project);
  }

  async open() {
    if (!(await this.confirmDiscard())) return;
    const path = await this.backend.pickOpenPath();
    if (path === null || path === undefined) return;
    await this.loadPath(path);
  }

  /** Opens a path from the recent list ("recent") or handed over by the system ("os"). */
  async openPath(path, origin) {
    if (!(await this.confirmDiscard())) return;
    const loaded = await this.loadPath(path);
    if (loaded !== null || origin !== 'recent') return;
    // A recent file that no longer opens leaves the list.
    try {
      this.state.recent = [...(await this.backend.forgetRecent(path))];
    } catch (failure) {
      this.state.error = failureText(failure);
    }
    this.render();
  }

  /**
   * Loads `path` through the load guard and remembers it when applied. Resolves to true
   * when applied, false when refused by the guard, null when the load itself failed.
   */
  async loadPath(path) {
    const ticket = beginLoad(this.state);
    let loaded;
    try {
      loaded = await this.busy.during(BUSY_TEXTS.opening(baseName(path)), () =>
        this.backend.loadProject(path),
      );
    } catch (failure) {
      this.fail(failure);
      return null;
    }
    if (!this.applyLoad(ticket, loaded.path, loaded.project)) return false;
    await this.rememberRecent(loaded.path);
    return true;
  }

  /** Puts a loaded project into the state unless another load began or the user edited meanwhile. */
  applyLoad(ticket, path, project) {
    if (!loadAccepted(this.state, ticket)) {
      this.fail(MESSAGES.loadRaced);
      return false;
    }
    this.putProject(path, project);
    closeWelcomeDialog(this.root);
    this.scores.request();
    this.render();
    return true;
  }

  /** Puts a project into the state directly, without the load guard. */
  load(project, path = null) {
    this.putProject(path, project);
    this.scores.request();
    this.render();
  }

  // Every project put into the state starts an empty history, saved as it came.
  putProject(path, project) {
    this.ratingPanel.close({ focus: false });
    applyProject(this.state, path, project);
    this.history.reset(project);
  }

  async refreshRecent() {
    await this.updateRecent(() => this.backend.recentFiles());
  }

  async rememberRecent(path) {
    await this.updateRecent(() => this.backend.rememberRecent(path));
  }

  async updateRecent(call) {
    try {
      this.state.recent = [...(await call())];
    } catch (failure) {
      this.fail(failure);
      return;
    }
    this.render();
  }

  async save() {
    this.commitFocusedField();
    if (this.state.path === null) return this.saveAs();
    return this.saveTo(this.state.path);
  }

  async saveAs() {
    this.commitFocusedField();
    const suggested = baseName(this.state.path) ?? UNTITLED_FILE_NAME;
    const path = await this.backend.pickSavePath(suggested);
    if (path === null || path === undefined) return;
    await this.saveTo(path);
  }

  async saveTo(path) {
    const { state } = this;
    if (!state.project) return;
    const ticket = saveTicket(state);
    const mark = this.history.mark();
    try {
      await this.busy.during(BUSY_TEXTS.saving(baseName(path)), () =>
        this.backend.saveProject(path, state.project),
      );
    } catch (failure) {
      this.fail(failure);
      return;
    }
    // The file is written either way; an edit made meanwhile keeps the document changed.
    // The file holds the document as it was when the save began, so that point of the
    // history is the saved one: undoing an edit made meanwhile does not make it unchanged.
    // A refused save to another file leaves no state of the history saved.
    if (applySaved(state, ticket, path) || path === state.path) this.history.markSaved(mark);
    else this.history.forgetSaved();
    state.dirty = this.history.dirty;
    this.render();
    await this.rememberRecent(path);
  }

  async quit() {
    if (!(await this.confirmDiscard())) return;
    // The changes are let go, and so is their draft (also one this session restored).
    await this.drafts.discardNow();
    await this.backend.exitApp();
  }

  async print() {
    this.ratingPanel.close({ focus: false });
    this.commitFocusedField();
    // The printout holds every row, also those of a long matrix the screen leaves out,
    // whatever renders while the print dialog is open.
    this.printing = true;
    this.render();
    try {
      await this.backend.printPage();
    } finally {
      this.printing = false;
      this.render();
    }
  }

  async exportMatrix(kind) {
    const { state } = this;
    this.ratingPanel.close({ focus: false });
    this.commitFocusedField();
    if (!currentMatrix(state)) {
      this.fail(MESSAGES.exportNoMatrix);
      return;
    }
    await this.settle();
    if (!state.enterEvidence && state.scoresStale) {
      this.fail(MESSAGES.exportStale);
      return;
    }
    const record = buildExportRecord(state);
    if (!record) {
      this.fail(MESSAGES.exportNoMatrix);
      return;
    }
    const text = kind === 'csv' ? exportCsv(record) : exportHtml(record);
    const path = await this.backend.pickExportPath(suggestedExportName(state.path, kind), kind);
    if (path === null || path === undefined) return;
    await this.backend.writeTextFile(path, text);
  }

  // ---- Scoring ------------------------------------------------------------------

  /** Runs a pending score request at once and waits until no request is left under way. */
  settle() {
    return this.scores.settle();
  }

  /** "Which evidence is decisive?": asks for the rows, or turns the panel off when it is on. */
  requestDecisive() {
    return this.requestAnalysis('decisive');
  }

  /** "How solid is the lead?": asks for the ratings, or turns the panel off when it is on. */
  requestRobustness() {
    return this.requestAnalysis('robustness');
  }

  // One analysis of ANALYSES: asks for it, or turns its panel off when it is on.
  async requestAnalysis(name) {
    const analysis = ANALYSES[name];
    const { state } = this;
    if (this.analysesInFlight.has(name)) return;
    if (analysis.held(state)) {
      analysis.clear(state);
      this.render();
      return;
    }
    this.commitFocusedField();
    const matrix = currentMatrix(state);
    if (!matrix) return;
    const ticket = analysis.ticket(state);
    this.analysesInFlight.add(name);
    try {
      const result = await analysis.ask(this.backend, matrix);
      if (analysis.apply(state, ticket, result)) this.render();
    } catch (failure) {
      this.fail(failure);
    } finally {
      this.analysesInFlight.delete(name);
    }
  }

  // ---- Enter Evidence mode ------------------------------------------------------

  toggleEnterEvidence() {
    if (!this.state.enterEvidence) {
      this.switchEnterEvidence();
      return;
    }
    openLeaveEvidenceDialog(this.root, () => this.leaveEnterEvidence());
    // The native check mark may have flipped on the click while the mode is still on.
    this.sendMenuStateAgain();
  }

  /** Leaves Enter Evidence mode without asking. */
  leaveEnterEvidence() {
    if (this.state.enterEvidence) this.switchEnterEvidence();
  }

  // Scores are computed in the mode too, so leaving it needs no new request.
  switchEnterEvidence() {
    this.ratingPanel.close({ focus: false });
    this.commitFocusedField();
    edits.toggleEnterEvidence(this.state);
    normaliseSelection(this.state);
    this.render();
  }

  // ---- End ----------------------------------------------------------------------

  dispose() {
    this.menu.unlisten();
    this.root.removeEventListener('input', this.onTextActivity, true);
    this.root.removeEventListener('focusin', this.onTextActivity, true);
    this.root.removeEventListener('focusout', this.onTextLeave, true);
    this.root.ownerDocument.removeEventListener('keydown', this.onHistoryKey);
    this.window?.removeEventListener('resize', this.onResize);
    this.detachKeyboard?.();
    this.detachKeyboard = null;
    this.ratingPanel.dispose();
    this.scores.dispose();
    this.drafts.dispose();
    this.disposed = true;
  }
}
