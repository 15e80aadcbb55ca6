// What the page experiences of the shims: links, drag regions,
// Notification, alert and confirm.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { startBridge } from './bridge_fixture.mjs'

// Every page records, after the shims had their turn, which anchor a click
// reached and whether its default was prevented. Anchors marked data-stop
// are kept from navigating afterwards, so nothing leaves the machine.
const RECORDER = `<script>
  window.clicks = []
  document.addEventListener('click', (e) => {
    const anchor = e.target.closest('a')
    window.clicks.push({ id: anchor && anchor.id, prevented: e.defaultPrevented })
    if (anchor && anchor.dataset.stop !== undefined) e.preventDefault()
  })
</script>`

const pages = {
  '/links.html': `<!doctype html><html><head><title>links</title></head><body>${RECORDER}
    <a id="blank" href="https://example.com/blank" target="_blank"><span>child <b id="deep">deep</b></span></a>
    <a id="mail" href="mailto:someone@example.com" target="_blank">mail</a>
    <a id="self" href="https://example.com/self" target="_self" data-stop>self</a>
    <a id="js" href="javascript:void(window.ran = 'yes')" target="_blank" data-stop>js blank</a>
    <a id="jsplain" href="javascript:void(window.ran = 'plain')">js plain</a>
    <a id="plain" href="/other.html">plain</a>
  </body></html>`,
  '/based.html': `<!doctype html><html><head><base target="_blank"><title>based</title></head><body>${RECORDER}
    <a id="nobase" href="https://example.com/based">no target</a>
    <a id="own" href="https://example.com/own" target="_self" data-stop>own target</a>
    <a id="js" href="javascript:void(window.ran = 'based')" data-stop>js</a>
  </body></html>`,
  '/other.html': '<!doctype html><html><body>other</body></html>',
  '/drag.html': `<!doctype html><html><body style="margin:0">
    <div id="region" data-host-drag-region style="width:300px;height:200px;background:#ccc"><span id="inner">inner</span></div>
    <script>
      window.pagePresses = 0
      document.addEventListener('mousedown', () => { window.pagePresses++ })
    </script>
  </body></html>`
}

const NOT_ENABLED = 'The `Dialog` module is not enabled. You must enable one of its APIs in the allowlist.'

let bridge
before(async () => { bridge = await startBridge({ pages }) })
after(async () => { await bridge.close() })

function shellOpens () {
  return bridge.messagesLike('main', (m) => m.__hostModule === 'Shell').map((m) => m.message)
}

test('a click inside a _blank anchor opens its address in the desktop handler instead', async () => {
  const page = await bridge.open('main', '/links.html')
  await page.click('#deep')
  await page.click('#mail')
  await bridge.until(() => bridge.output.filter((l) => l.type === 'opened').length >= 2, 'two opens')
  assert.deepEqual(shellOpens(), [
    { cmd: 'open', path: 'https://example.com/blank' },
    { cmd: 'open', path: 'mailto:someone@example.com' }
  ])
  assert.deepEqual(bridge.output.filter((l) => l.type === 'opened').map((l) => l.path),
    ['https://example.com/blank', 'mailto:someone@example.com'])
  assert.deepEqual(await page.evaluate(() => window.clicks), [
    { id: 'blank', prevented: true },
    { id: 'mail', prevented: true }
  ])
  assert.equal(page.url(), `${bridge.origin}/links.html`)

  // Other targets and javascript: addresses are left to the browser.
  await page.click('#self')
  await page.click('#js')
  await page.click('#jsplain')
  await page.waitForFunction(() => window.ran === 'plain')
  assert.deepEqual((await page.evaluate(() => window.clicks)).slice(2), [
    { id: 'self', prevented: false },
    { id: 'js', prevented: false },
    { id: 'jsplain', prevented: false }
  ])
  await page.click('#plain')
  await page.waitForURL(`${bridge.origin}/other.html`)
  assert.equal(shellOpens().length, 2)
  await page.close()
})

test('an anchor without a target follows the base target', async () => {
  const before = shellOpens().length
  const page = await bridge.open('main', '/based.html')
  await page.click('#nobase')
  await page.click('#own')
  await page.click('#js')
  assert.deepEqual(await page.evaluate(() => window.clicks), [
    { id: 'nobase', prevented: true },
    { id: 'own', prevented: false },
    { id: 'js', prevented: false }
  ])
  await bridge.until(() => shellOpens().length === before + 1, 'the based open')
  assert.deepEqual(shellOpens().at(-1), { cmd: 'open', path: 'https://example.com/based' })
  await page.close()
})

test('a press on a drag region asks the window to move or toggle, and the page never sees it', async () => {
  const page = await bridge.open('main', '/drag.html')
  const manage = () => bridge.messagesLike('main', (m) => m.__hostModule === 'Window').map((m) => m.message)
  await page.mouse.click(200, 150)
  await page.mouse.dblclick(200, 150)
  await bridge.until(() => manage().length === 3, 'three window commands')
  assert.deepEqual(manage().map((m) => m.data.cmd.type), ['startDragging', 'startDragging', '__toggleMaximize'])
  assert.deepEqual(manage()[0], { cmd: 'manage', data: { cmd: { type: 'startDragging' } } })
  assert.equal(await page.evaluate(() => window.pagePresses), 0)

  // The attribute is not inherited by the region's children.
  await page.click('#inner')
  assert.equal(await page.evaluate(() => window.pagePresses), 1)
  assert.equal(manage().length, 3)
  await page.close()
})

test('the Notification permission ends at "denied" and cannot be set by the page', async () => {
  const page = await bridge.open('main', '/')
  await page.waitForFunction(() => window.Notification.permission === 'denied')
  const seen = await page.evaluate(async () => {
    const d = Object.getOwnPropertyDescriptor(window.Notification, 'permission')
    let assignment = null
    try { window.Notification.permission = 'granted' } catch (e) { assignment = `${e.constructor.name}: ${e.message}` }
    window.unhandled = []
    window.addEventListener('unhandledrejection', (e) => window.unhandled.push(e.reason))
    const options = { body: 'b' }
    // eslint-disable-next-line no-new
    new window.Notification('Hi', options)
    return {
      enumerable: d.enumerable,
      accessor: typeof d.get === 'function',
      assignment,
      after: window.Notification.permission,
      requested: await window.Notification.requestPermission(),
      frozen: Object.isFrozen(options)
    }
  })
  assert.deepEqual(seen, {
    enumerable: true,
    accessor: true,
    assignment: 'Error: Readonly property',
    after: 'denied',
    requested: 'denied',
    frozen: true
  })
  const shown = bridge.messagesLike('main', (m) => m.__hostModule === 'Notification' && m.message.cmd === 'notification')
  assert.deepEqual(shown.at(-1).message, { cmd: 'notification', options: { body: 'b', title: 'Hi' } })
  // The refusal only reaches the dropped promise.
  await page.waitForFunction(() => window.unhandled.length === 1)
  assert.match(await page.evaluate(() => window.unhandled[0]), /^'notification > all' not in the allowlist \(/)
  await page.close()
})

test('alert and confirm go to the desktop side; confirm answers with a promise', async () => {
  const page = await bridge.open('main', '/')
  const seen = await page.evaluate(async () => {
    const thrown = (fn) => { try { fn(); return 'no error' } catch (e) { return e.constructor.name } }
    const alerted = window.alert('hello')
    const confirmed = window.confirm('sure?')
    return {
      alerted: alerted === undefined ? 'undefined' : typeof alerted,
      isPromise: confirmed instanceof Promise,
      rejection: await confirmed.then(() => null, (e) => e),
      alertWithout: thrown(() => window.alert()),
      confirmWithout: thrown(() => window.confirm())
    }
  })
  assert.deepEqual(seen, {
    alerted: 'undefined',
    isPromise: true,
    rejection: NOT_ENABLED,
    alertWithout: 'TypeError',
    confirmWithout: 'TypeError'
  })
  const dialogs = bridge.messagesLike('main', (m) => m.__hostModule === 'Dialog').map((m) => m.message)
  assert.deepEqual(dialogs, [{ cmd: 'messageDialog', message: 'hello' }, { cmd: 'confirmDialog', message: 'sure?' }])
  await page.close()
})
