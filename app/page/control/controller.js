// The page's one active object. It owns the page state and the document's history, talks
// to the native side through its commands (bridge.js) and the `menu` event, and wires the
// view, the rating panel and the keyboard to handlers. Every change goes through one step,
// `update`: the change, one drawing of the page (`render`, which only draws), then one
// report to the host of what it shows (menu state, undo state, unsaved flag) and of the
// draft to keep. Document edits go through the edit path (model/edits.js), which alone
// keeps the document's books; the file work is file-work.js's, the scores the score
// scheduler's, the reports host-reports.js's.
//
// File and menu work runs one job at a time on a queue; the view's handlers run at once.
// Results that come back late are checked against the state's counters before they are
// applied, so an edit made while a command was running always wins.

import { Analyses } from './analyses.js';
import { commandBackend } from './bridge.js';
import { FileWork, failureText } from './file-work.js';
import { buildHandlers } from './handlers.js';
import { HostReports } from './host-reports.js';
import { HISTORY_IDS, runMenuAction } from './menu-actions.js';
import {
  STORAGE_KEYS,
  pageStorage,
  readPreferences,
  showWelcomeAtStartup,
  writeStored,
} from './preferences.js';
import { ScoreScheduler } from './score-scheduler.js';
import { TeamView } from './team-view.js';
import { redoEdit, runEdit, undoEdit } from '../model/edits.js';
import { History } from '../model/history.js';
import { cellKey, keySelector } from '../model/keys.js';
import {
  PageState,
  clearErrorOf,
  currentMatrix,
  normaliseSelection,
  showError,
  toggleEnterEvidence,
  toggleLegacyWeighted,
  toggleShowDetails,
} from '../model/state.js';
import { SCHEME_OPTIONS } from '../model/texts.js';
import { scoresSummary } from '../model/analysis-texts.js';
import { historyKey } from '../model/undo-keys.js';
import { BusyIndicator } from '../view/busy.js';
import { closeWelcomeDialog, openLeaveEvidenceDialog, openWelcomeDialog } from '../view/dialogs.js';
import { isTextField } from '../view/dom.js';
import { attachKeyboard } from '../view/keyboard.js';
import { Announcer } from '../view/announcer.js';
import { LeaderNotice } from '../view/leader-notice.js';
import { focusTarget } from '../view/rating-cell.js';
import { createRatingPanel } from '../view/rating-panel.js';
import { applyTheme, isTheme, readTheme, writeTheme } from '../view/theme.js';
import { commitFocusedField, focusedTypedText, followScroll, renderView } from '../view/view.js';

// The edits a focused text field commits through (view-events.js `commitFocused`), by the
// handler's name.
const TEXT_EDITS = [
  'setMatrixName',
  'setHypothesisName',
  'setEvidenceName',
  'setEvidenceNotes',
  'setEvidenceDetail',
];

export class PageController {
  constructor(options = {}) {
    this.root = options.root;
    this.backend = options.backend ?? commandBackend();
    this.storage = 'storage' in options ? (options.storage ?? null) : pageStorage();
    this.state = new PageState();
    this.history = new History();
    this.history.reset(null);
    this.reports = new HostReports(this.backend);
    this.scores = new ScoreScheduler({
      state: this.state,
      score: (matrix) => this.backend.scoreMatrix(matrix),
      scored: () => {
        this.update(
          () => {
            clearErrorOf(this.state, 'score');
          },
          { keepTyping: true },
        );
        this.leaderNotice.scored(this.state);
      },
      failed: (failure) => this.fail(failure, 'score'),
      delayMs: options.debounceMs ?? 50,
    });
    this.team = new TeamView({
      state: this.state,
      backend: this.backend,
      changed: () => this.update(),
      failed: (failure) => this.fail(failure),
      delayMs: options.debounceMs ?? 50,
      pollMs: options.teamPollMs,
    });
    this.files = new FileWork(this);
    this.drafts = this.files.drafts;
    // Opens and saves that wait on the disk say so after a moment.
    this.busy = new BusyIndicator(this.root, { delayMs: options.busyDelayMs });
    this.announcer = new Announcer(this.root);
    this.leaderNotice = new LeaderNotice(this.announcer);
    this.analyses = new Analyses(this);
    this.panelPosition = null;
    // While printing, every row of a long matrix is drawn.
    this.printing = false;
    this.disposed = false;
    this.handlers = buildHandlers(this);
    this.ratingPanel = this.buildRatingPanel();
    Object.assign(this.state, readPreferences(this.storage));
    this.state.theme = readTheme(this.storage);
    this.listenToMenu();
    // Boot; the queue starts behind it.
    this.ready =
      options.boot === false ? Promise.resolve() : this.files.boot().catch((e) => this.fail(e));
    this.tail = this.ready;
    this.listenToPage();
    // The empty state, drawn in this same turn right after the boot's first native call
    // is on its way. WebKit lays out what a module script drew before it runs the promise
    // jobs the script queued, so drawn here directly, that layout would hold up the call.
    const drawEmpty = () => this.update();
    this.menu.ready.then(drawEmpty, drawEmpty);
  }

  get window() {
    return this.root.ownerDocument.defaultView;
  }

  /** The unsaved flag's last report, for tests that wait until it is out. */
  get unsavedTail() {
    return this.reports.unsavedTail;
  }

  /** Whether the welcome dialog opens at start-up; null without storage (no checkbox). */
  showWelcomeAtStartup() {
    return showWelcomeAtStartup(this.storage);
  }

  // ---- Wiring -------------------------------------------------------------------

  buildRatingPanel() {
    return createRatingPanel(this.root, {
      choose: (e, h, rating) => this.setCell(e, h, rating),
      commitNotes: (e, text) => this.edit('setEvidenceNotes', [e, text]),
      commitDetail: (e, field, text) => this.edit('setEvidenceDetail', [e, field, text]),
      openLink: (link) => this.openLink(link),
      toggleIndicator: (e) => this.handlers.toggleIndicator(e),
      focusCell: (e, h) => this.focusKey(cellKey(e, h)),
      position: () => this.panelPosition,
      setPosition: (left, top) => {
        this.panelPosition = { left, top };
      },
    });
  }

  // The menu listener: undo and redo act at once, every other id goes on the work queue.
  listenToMenu() {
    const registration = Promise.resolve().then(() =>
      this.backend.onMenu((id) => {
        if (HISTORY_IDS.has(id)) this.historyCommand(id);
        else this.queue(() => runMenuAction(this, id));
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
  }

  // The page's own listeners, attached once: the matrix keys, text activity (typing may
  // leave unsaved text before any commit), the history's keys, the window's size.
  listenToPage() {
    const doc = this.root.ownerDocument;
    this.detachKeyboard = attachKeyboard(this.root, {
      state: this.state,
      setCell: (e, h, rating) => this.setCell(e, h, rating),
      select: (e, h) => this.handlers.selectCell(e, h),
      openRatingPanel: () => this.handlers.openRatingPanel(),
      closeRatingPanel: () => this.ratingPanel.close({ focus: true }),
    });
    this.onTextActivity = (event) => {
      if (!isTextField(event.target)) return;
      this.reports.unsaved(true);
      this.reportUndo();
      // The draft follows the typing too, without committing it.
      if (event.type === 'input') this.files.keepDraft();
    };
    this.onTextLeave = (event) => {
      if (!isTextField(event.target)) return;
      setTimeout(() => {
        if (this.disposed) return;
        const active = doc.activeElement;
        if (isTextField(active) && this.root.contains(active)) return;
        this.reports.unsaved(this.hasUnsavedChanges());
        this.reportUndo();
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
    doc.addEventListener('keydown', this.onHistoryKey);
    this.window?.addEventListener('resize', this.onResize);
  }

  // ---- The one step of every change ---------------------------------------------

  /**
   * Makes `change` and shows it: a text field still being typed in is committed first (so
   * that indices mean what they meant when it was typed), then `change` runs, the page is
   * drawn once, and the host hears once what it shows. A `change` that answers false
   * changed nothing, and then nothing is drawn or reported either. With `keepTyping` (a
   * result or a failure arriving, which moves no index) the typing is left alone: it stays
   * in its field, uncommitted, and becomes one step when the user ends it.
   */
  update(change = () => {}, { focusSelection = false, keepTyping = false } = {}) {
    if (this.disposed) return;
    const committed = keepTyping ? false : this.commitTyped();
    if (change() === false && !committed) return;
    this.team.follow();
    this.render({ focusSelection });
    this.report();
  }

  /** Draws the page from the state, and nothing else. */
  render({ focusSelection = false } = {}) {
    renderView(this.root, this.state, this.handlers, { focusSelection, drawAll: this.printing });
  }

  /** Tells the host what the page now shows, and the draft keeper what is unsaved. */
  report() {
    this.reports.menu(this.menuState());
    this.reportUndo();
    this.reports.unsaved(this.hasUnsavedChanges());
    this.files.keepDraft();
  }

  // Edit's Undo and Redo: in a text field they always have something to act on (its
  // typing), elsewhere the history says.
  reportUndo() {
    const typing = isTextField(this.root.ownerDocument.activeElement);
    this.reports.undo({
      canUndo: typing || this.history.canUndo,
      canRedo: typing || this.history.canRedo,
    });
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
      teamView: state.team !== null,
    };
  }

  hasUnsavedChanges() {
    return (
      this.state.dirty || this.ratingPanel.textsDiffer(this.state) || this.typedText() !== null
    );
  }

  /** A name still being typed: what the focused field holds and the document does not yet. */
  typedText() {
    return focusedTypedText(this.state, this.root.ownerDocument);
  }

  // ---- Document edits -----------------------------------------------------------

  /**
   * The edit named `name` (model/edits.js) as one step: applied through the edit path and
   * shown. Answers whether the document changed; an edit that changed nothing draws and
   * reports nothing.
   */
  edit(name, args, { closeRatingPanel = false, focusSelection = false } = {}) {
    if (closeRatingPanel) this.ratingPanel.close({ focus: false });
    let changed = false;
    this.update(
      () => {
        changed = this.applyEdit(name, args);
        return changed;
      },
      { focusSelection },
    );
    return changed;
  }

  // The edit through the edit path, without drawing; scoring follows when the edit moved
  // the scores' inputs or the shown matrix.
  applyEdit(name, args) {
    const { generation, revision } = this.state;
    const changed = runEdit(this.state, this.history, name, ...args);
    this.scoreIfMoved(generation, revision);
    return changed;
  }

  scoreIfMoved(generation, revision) {
    if (this.state.generation !== generation || this.state.revision !== revision) {
      this.scores.request();
    }
  }

  // A text field being typed in, committed through the edit path without drawing; answers
  // whether it changed the document.
  commitTyped() {
    let changed = false;
    const commits = {};
    for (const name of TEXT_EDITS) {
      commits[name] = (...args) => {
        changed = this.applyEdit(name, args) || changed;
      };
    }
    commitFocusedField(this.state, commits, this.root.ownerDocument);
    return changed;
  }

  /** Commits the focused text field as a step of its own. */
  commitFocusedField() {
    this.update(() => false);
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
    this.update(
      () => {
        const { generation, revision } = this.state;
        const step = move(this.state, this.history);
        this.scoreIfMoved(generation, revision);
        return step !== null;
      },
      { focusSelection: true },
    );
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

  /** Focuses the element with `data-key` `key` and returns it (null when there is none). */
  focusKey(key) {
    const element = focusTarget(this.root.querySelector(keySelector(key)));
    element?.focus();
    return element;
  }

  // Focuses the selected cell after the next frame when the focus is nowhere by then. The
  // web view refuses the focus to the page under a modal dialog closed in the same turn
  // (the welcome, which a load closes) until it has styled the page again.
  focusSelectionIfLost() {
    const view = this.root.ownerDocument.defaultView;
    if (typeof view?.requestAnimationFrame !== 'function') return;
    view.requestAnimationFrame(() => {
      const { activeElement, body } = this.root.ownerDocument;
      const selection = this.state.selection;
      if (selection && (!activeElement || activeElement === body)) {
        this.focusKey(cellKey(selection.evidence, selection.hypothesis));
      }
    });
  }

  // A new item's name field gets the focus with its default name selected, so what the
  // user types replaces "Evidence 4" instead of being appended to it.
  focusNewName(key) {
    this.focusKey(key)?.select();
  }

  // ---- Failures and the work queue ----------------------------------------------

  /**
   * Shows a failure in the error bar; a newer failure replaces the shown one. `origin` names
   * the action that failed, so that the message goes when that action next succeeds
   * (`succeeded`); `file`, a file the message is about, which the bar offers to show.
   */
  fail(failure, origin = null, file = null) {
    this.update(
      () => {
        showError(this.state, failureText(failure), origin, file);
        closeWelcomeDialog(this.root);
      },
      { keepTyping: true },
    );
  }

  /** The action `origin` succeeded: the error bar's message about it goes. */
  succeeded(origin) {
    if (this.state.errorOrigin === origin) {
      this.update(() => clearErrorOf(this.state, origin), { keepTyping: true });
    }
  }

  /** Runs `job` after every job queued before it; its failure is reported. */
  queue(job) {
    this.tail = this.tail.then(job).catch((failure) => this.fail(failure));
    return this.tail;
  }

  // ---- Preferences the menu sets ------------------------------------------------

  toggleLegacyWeighted() {
    this.update(() => toggleLegacyWeighted(this.state));
    writeStored(this.storage, STORAGE_KEYS.legacyWeighted, String(this.state.showLegacyWeighted));
  }

  toggleShowDetails() {
    this.update(() => toggleShowDetails(this.state));
    this.rememberShowDetails();
  }

  rememberShowDetails() {
    writeStored(this.storage, STORAGE_KEYS.showDetails, String(this.state.showDetails));
  }

  chooseScheme(name) {
    if (SCHEME_OPTIONS.includes(name)) this.handlers.setScheme(name);
    this.reports.menuAgain(this.menuState());
  }

  chooseTheme(mode) {
    if (isTheme(mode)) {
      this.state.theme = mode;
      writeTheme(mode, this.storage);
      applyTheme(mode, this.root.ownerDocument.documentElement);
    }
    this.reports.menuAgain(this.menuState());
  }

  // ---- Welcome, help, links, printing -------------------------------------------

  showWelcome() {
    const { files } = this;
    const actions = {
      openRecent: (path) => this.queue(() => files.openPath(path, 'recent')),
      newFile: () => this.queue(() => files.newFile()),
      openFile: () => this.queue(() => files.open()),
      openExample: () => this.queue(() => files.openExample()),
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

  async print() {
    this.ratingPanel.close({ focus: false });
    this.commitFocusedField();
    // The printout holds every row, also those of a long matrix the screen leaves out,
    // whatever is drawn while the print dialog is open.
    this.printing = true;
    this.update();
    try {
      await this.backend.printPage();
    } finally {
      this.printing = false;
      this.update();
    }
  }

  // ---- Scoring ------------------------------------------------------------------

  /** Runs a pending score request at once and waits until no request is left under way. */
  settle() {
    return this.scores.settle();
  }

  /** "Which evidence is decisive?": asks for the rows, or turns the panel off when it is on. */
  requestDecisive() {
    return this.analyses.request('decisive');
  }

  /** "How solid is the lead?": asks for the ratings, or turns the panel off when it is on. */
  requestRobustness() {
    return this.analyses.request('robustness');
  }

  /** "Which sources does the lead rest on?": asks for them, or turns the panel off. */
  requestSources() {
    return this.analyses.request('sources');
  }

  // ---- Enter Evidence mode ------------------------------------------------------

  toggleEnterEvidence() {
    if (!this.state.enterEvidence) {
      this.switchEnterEvidence();
      return;
    }
    openLeaveEvidenceDialog(this.root, () => this.leaveEnterEvidence());
    // The native check mark may have flipped on the click while the mode is still on.
    this.reports.menuAgain(this.menuState());
  }

  /** Leaves Enter Evidence mode without asking. */
  leaveEnterEvidence() {
    if (this.state.enterEvidence) this.switchEnterEvidence();
  }

  // Scores are computed in the mode too, so leaving it needs no new request.
  switchEnterEvidence() {
    this.ratingPanel.close({ focus: false });
    this.update(() => {
      toggleEnterEvidence(this.state);
      normaliseSelection(this.state);
    });
    const matrix = currentMatrix(this.state);
    if (!this.state.enterEvidence && matrix && this.state.scores) {
      this.announcer.say(scoresSummary(matrix, this.state.scores));
    }
  }

  // ---- End ----------------------------------------------------------------------

  dispose() {
    this.menu.unlisten();
    this.root.removeEventListener('input', this.onTextActivity, true);
    this.root.removeEventListener('focusin', this.onTextActivity, true);
    this.root.removeEventListener('focusout', this.onTextLeave, true);
    this.root.ownerDocument.removeEventListener('keydown', this.onHistoryKey);
    this.window?.removeEventListener('resize', this.onResize);
    this.detachKeyboard();
    this.ratingPanel.dispose();
    this.scores.dispose();
    this.team.dispose();
    this.drafts.dispose();
    this.disposed = true;
  }
}
