-- Crosshair: two lines through the centre of the image and a circle around it.

function onLoad()
    addColorParameter("Color", 0xFF0000)
    addIntParameter("Line width", 1, 20, 2)
    addIntParameter("Circle diameter", 0, 4000, 200)
end

function onInitialize()
end

function onRender()
    -- Image points: the crosshair stays on the image centre when the view is zoomed or panned.
    EnabledRelativeCoordinates()
    local width = graphicsWidth()
    local height = graphicsHeight()
    local r, g, b = getColorParameter("Color")
    setColor(r, g, b)
    setLineWidth(getIntParameter("Line width"))
    drawLine(width / 2, 0, width / 2, height)
    drawLine(0, height / 2, width, height / 2)
    local diameter = getIntParameter("Circle diameter")
    if diameter > 0 then
        drawCircle(width / 2 - diameter / 2, height / 2 - diameter / 2, diameter, diameter)
    end
end

function onClose()
end
