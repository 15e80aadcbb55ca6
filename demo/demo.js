// The demo page: every call goes through __HOST_INVOKE__, the bridge's own
// page API, the way the service's page would use it.
const invoke = window.__HOST_INVOKE__;
const call = (module, message) => invoke('host', { __hostModule: module, message });
const $ = (id) => document.getElementById(id);
const show = (element, value, failed) => {
  element.textContent = typeof value === 'string' ? value : JSON.stringify(value);
  element.classList.toggle('error', !!failed);
};

async function showApp() {
  const facts = { Name: 'getAppName', Version: 'getAppVersion', 'Bridge version': 'getHostVersion' };
  for (const [label, cmd] of Object.entries(facts)) {
    const term = document.createElement('dt');
    const value = document.createElement('dd');
    term.textContent = label;
    $('app').append(term, value);
    call('App', { cmd }).then((v) => show(value, v), (e) => show(value, e, true));
  }
}

$('greet').onclick = () =>
  invoke('greet', { name: 'demo' }).then((v) => show($('greeting'), v), (e) => show($('greeting'), e, true));

$('refused').onclick = (e) => {
  e.preventDefault();
  call('Shell', { cmd: 'open', path: 'ftp://example.org' })
    .then(() => show($('refusal'), 'opened'), (error) => show($('refusal'), error, true));
};

function showPermission() { $('permission-state').textContent = Notification.permission; }
$('notify').onclick = () => {
  // The shim sends the request without waiting; ask the same way to see the answer.
  call('Notification', { cmd: 'notification', options: { title: 'Hello' } })
    .then(() => show($('notify-result'), 'shown'), (e) => show($('notify-result'), e, true));
};
$('permission').onclick = () => Notification.requestPermission().then(showPermission);

const queries = ['scaleFactor', 'innerPosition', 'outerPosition', 'innerSize', 'outerSize', 'isFullscreen',
  'isMinimized', 'isMaximized', 'isFocused', 'isDecorated', 'isResizable', 'isMaximizable', 'isMinimizable',
  'isClosable', 'isVisible', 'title', 'currentMonitor', 'primaryMonitor', 'availableMonitors', 'theme'];
function refreshQueries() {
  const table = $('queries');
  table.replaceChildren();
  const answers = queries.map((type) => {
    const row = table.insertRow();
    row.insertCell().textContent = type;
    const cell = row.insertCell();
    return call('Window', { cmd: 'manage', data: { cmd: { type } } })
      .then((v) => show(cell, v), (e) => show(cell, e, true));
  });
  // By then the page's own permission check has been answered too.
  Promise.all(answers).then(showPermission);
}
$('refresh').onclick = refreshQueries;

function logEvent(record) {
  const item = document.createElement('li');
  item.textContent = `${new Date().toLocaleTimeString()}  ${record.event}  ${JSON.stringify(record.payload)}`;
  $('events').prepend(item);
}
const listen = (event, windowLabel = null) =>
  call('Event', { cmd: 'listen', event, windowLabel, handler: window.__HOST__.transformCallback(logEvent) });
['host://resize', 'host://move', 'host://focus', 'host://blur', 'host://scale-change', 'host://theme-changed',
  'host://file-drop-hover', 'host://file-drop', 'host://file-drop-cancelled', 'demo://hello'].forEach((e) => listen(e));

// A close-request listener with this window's label holds the window open;
// unlistening lets it close again.
let holdId = null;
$('hold').onchange = async () => {
  if ($('hold').checked) holdId = await listen('host://close-requested', 'main');
  else if (holdId !== null) {
    await call('Event', { cmd: 'unlisten', event: 'host://close-requested', eventId: holdId });
    holdId = null;
  }
};
$('emit').onclick = () => call('Event', { cmd: 'emit', event: 'demo://hello', payload: { at: Date.now() } });

showApp();
refreshQueries();
