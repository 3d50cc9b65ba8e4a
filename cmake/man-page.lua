-- Turns a program's reference page of docs/ into a manual page: the page's
-- title (its first level-1 heading) gives way to the NAME section, with the
-- one-line description that CMakeLists.txt passes as the metadata field
-- "description", and every other heading moves up a level, so that the
-- page's sections become the manual page's (in capitals, as manual pages
-- name them). Links to the other reference
-- pages name their manual pages.

local manual_pages = {
  ["korvane.md"] = "korvane(1)",
  ["korvane-prepare.md"] = "korvane-prepare(1)",
  ["korvane-study.md"] = "korvane-study(1)",
  ["korvane-summary.md"] = "korvane-summary(1)",
  ["korvane-parallel.md"] = "korvane-parallel(1)",
}

function Pandoc(doc)
  local title = pandoc.utils.stringify(doc.meta.title or "")
  local description = pandoc.utils.stringify(doc.meta.description or "")
  local blocks = {}
  local named = false
  for _, block in ipairs(doc.blocks) do
    if block.t == "Header" and block.level == 1 and not named then
      table.insert(blocks, pandoc.Header(1, "NAME"))
      table.insert(blocks, pandoc.Para(title .. " - " .. description))
      named = true
    elseif block.t == "Header" and block.level == 2 then
      table.insert(blocks, pandoc.Header(1, pandoc.utils.stringify(block):upper()))
    elseif block.t == "Header" then
      block.level = block.level - 1
      table.insert(blocks, block)
    else
      table.insert(blocks, block)
    end
  end
  doc.blocks = blocks
  return doc
end

function Link(link)
  local page = link.target:match("^([%w-]+%.md)")
  if page and manual_pages[page] then
    local inlines = link.content
    table.insert(inlines, pandoc.Str(" (" .. manual_pages[page] .. ")"))
    return inlines
  end
  -- Other pages of docs/ and files of the repository: the text, then where
  -- to read it.
  if not link.target:match("^%a+:") then
    local target = link.target:gsub("#.*$", "")
    local inlines = link.content
    if target ~= "" then
      if not target:match("^%.%./") and not target:match("/") and target:match("%.md$") then
        target = "docs/" .. target
      end
      target = target:gsub("^%.%./", "")
      table.insert(inlines, pandoc.Str(" (" .. target .. ")"))
    end
    return inlines
  end
end

-- A table of pipe rows gets columns of equal width, which at eighty
-- columns leaves the long cells no room: give each column a share of the
-- page by the length of its longest cell (at most 40 characters counted),
-- within the width that a terminal of 80 columns has for text (about 66
-- characters of the 70 that a relative width of 1 stands for, less 3 between
-- columns).
function Table(tbl)
  local columns = #tbl.colspecs
  local longest = {}
  for j = 1, columns do longest[j] = 4 end
  local function measure(rows)
    for _, row in ipairs(rows) do
      for j, cell in ipairs(row.cells) do
        if j <= columns then
          local length = utf8.len(pandoc.utils.stringify(cell.contents)) or 0
          longest[j] = math.max(longest[j], math.min(length, 40))
        end
      end
    end
  end
  measure(tbl.head.rows)
  for _, body in ipairs(tbl.bodies) do measure(body.body) end
  local sum = 0
  for j = 1, columns do sum = sum + longest[j] end
  local room = (66 - 3 * (columns - 1)) / 70
  for j = 1, columns do
    tbl.colspecs[j] = { tbl.colspecs[j][1], room * longest[j] / sum }
  end
  return tbl
end
