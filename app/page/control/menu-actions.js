// What the native menu's ids do on the page. The host sends one `menu` event per choice,
// accelerator or window request; undo and redo act at once, every other id runs as a job
// on the controller's work queue.

import { currentMatrix } from '../model/state.js';
import { addCopies, compareWithCopies, leaveTeamView, removeCopy } from './team-actions.js';
import { openAboutDialog } from '../view/dialogs.js';

// Menu ids that act at once rather than on the work queue: like the keys they stand for,
// they belong to where the focus is now, and the state's counters drop whatever result a
// queued job is still waiting for.
export const HISTORY_IDS = new Set(['undo', 'redo']);

// What each menu id does, given the controller. The id of "Which evidence is decisive?"
// is the native menu's own, and keeps its older name.
const MENU_ACTIONS = {
  new: (c) => c.files.newFile(),
  open: (c) => c.files.open(),
  'open-example': (c) => c.files.openExample(),
  save: (c) => c.files.save(),
  'save-as': (c) => c.files.saveAs(),
  quit: (c) => c.files.quit(),
  'close-requested': (c) => c.files.quit(),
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
  'export-csv': (c) => c.files.exportMatrix('csv'),
  'export-html': (c) => c.files.exportMatrix('html'),
  'export-xlsx': (c) => c.files.exportSpreadsheet(),
  'team-compare': (c) => (currentMatrix(c.state) ? compareWithCopies(c) : undefined),
  'team-add': (c) => addCopies(c),
  'team-remove': (c) => removeCopy(c),
  'team-leave': (c) => leaveTeamView(c),
};

// Menu ids that carry a value after their prefix: a path, a scheme, a theme.
const MENU_PREFIXES = {
  'open-recent:': (c, path) => c.files.openPath(path, 'recent'),
  'open-path:': (c, path) => c.files.openPath(path, 'os'),
  'colour-scheme:': (c, name) => c.chooseScheme(name),
  'appearance:': (c, mode) => c.chooseTheme(mode),
};

/** Does what menu id `id` stands for on controller `c`; an unknown id does nothing. */
export async function runMenuAction(c, id) {
  if (Object.hasOwn(MENU_ACTIONS, id)) return MENU_ACTIONS[id](c);
  for (const [prefix, action] of Object.entries(MENU_PREFIXES)) {
    if (id.startsWith(prefix)) return action(c, id.slice(prefix.length));
  }
  return undefined;
}
